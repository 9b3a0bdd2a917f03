#include "packer/base/progress.h"

#include "platform/process/title.h"

namespace {

// Thousands apart with commas, as a count of records reads at a glance.
std::string grouped(std::int64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3;) {
        at -= 3;
        digits.insert(at, 1, ',');
    }
    return digits;
}

}  // namespace

std::string progressTitle(std::int64_t record, std::int64_t of) {
    return "dvpack: record " + grouped(record) + " of " + grouped(of);
}

void showProgress(std::int64_t record, std::int64_t of) { process::showTitle(progressTitle(record, of)); }
