/*
 * Creates a uniquely named folder on construction and deletes it with its content on destruction.
 */
#include "support/temp_dir.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

TempDir::TempDir() {
    // A name nobody holds, made exclusively; owner-only where permissions say so.
    std::random_device source;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("fbtest-" + std::to_string(source()));
        std::error_code error;
        // An existing directory gives false with no error, so the loop draws another number; a
        // real failure sets the error and ends the search at once.
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            path_ = candidate;
            return;
        }
        if (error) {
            throw std::system_error(error, "create_directory " + candidate.string());
        }
    }
    throw std::runtime_error("no free name for a temporary folder");
}

TempDir::~TempDir() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
