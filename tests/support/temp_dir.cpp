#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir(const char* base, const char* prefix) {
    std::string name = std::string(base) + "/" + prefix + ".XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + std::string(base));
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Read-only files inside don't stop their removal; a read-only directory would.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

}  // namespace testsupport
