#pragma once

namespace tour {

// The menu in its framed window until Escape; each choice runs its screen.
void runMenu();

}  // namespace tour
