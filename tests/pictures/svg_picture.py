"""What a test looks at in a picture: its rectangles and texts and, in an
animation, the groups and the time from which each is shown."""

import re
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


class Picture:
    def __init__(self, path):
        self.root = ET.parse(path).getroot()
        style = self.root.find(SVG + "style").text
        self.keyframes = {name: re.findall(r"([\d.]+)%[^{]*\{opacity:(\d)\}", body)
                          for name, body in re.findall(r"@keyframes (\w+)\{(.*?\})\}", style)}
        duration = re.search(r"\.f\{[^}]*animation-duration:([\d.]+)s", style)
        self.duration = float(duration.group(1)) if duration else None

    def size(self):
        return int(self.root.get("width")), int(self.root.get("height"))

    def rects(self, within=None):
        return [{"x": int(e.get("x")), "y": int(e.get("y")), "width": int(e.get("width")),
                 "height": int(e.get("height")), "fill": e.get("fill"), "class": e.get("class")}
                for e in (within if within is not None else self.root).iter(SVG + "rect")]

    def texts(self, within=None):
        return [{"x": int(e.get("x")), "y": int(e.get("y")), "length": int(e.get("textLength")),
                 "fill": e.get("fill"), "class": e.get("class"), "bold": e.get("font-weight") == "bold",
                 "text": e.text}
                for e in (within if within is not None else self.root).iter(SVG + "text")]

    def groups(self):
        """The animation's groups, in order: name and element."""
        return [(re.search(r"animation-name:(\w+)", g.get("style")).group(1), g)
                for g in self.root.iter(SVG + "g") if g.get("class") == "f"]

    def shown(self, name):
        """The seconds from which to which a group is shown; None for the end."""
        stops = [(float(percent) * self.duration / 100, opacity == "1") for percent, opacity in self.keyframes[name]]
        start = next(at for at, visible in stops if visible)
        end = next((at for at, visible in stops if at > start and not visible), None)
        return start, end
