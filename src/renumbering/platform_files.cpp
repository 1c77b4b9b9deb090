// What the platforms' files share: the private file is read and judged by the
// data-access layer's seam, as the credentials file is.

#include <system_error>

#include "database/platform.h"
#include "renumbering/platform_files.h"
#include "texts/operator_texts.h"

namespace renumbering::platform {

namespace {

// Being noreturn, it lets the cases of the switch below end without a break and not fall through
// to the next refusal.
[[noreturn]] void refuse(std::errc code, const std::string& reason) {
    throw std::system_error(std::make_error_code(code), reason);
}

}  // namespace

std::string readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes) {
    using Outcome = db::platform::OwnerOnlyFile::Outcome;
    db::platform::OwnerOnlyFile read = db::platform::readOwnerOnlyFile(file, maxBytes);
    switch (read.outcome) {
        case Outcome::Read:
            // The text is a member of a local object, which a plain return would copy; the move
            // hands its buffer over.
            return std::move(read.text);
        case Outcome::Missing:
            refuse(std::errc::no_such_file_or_directory, texts::kFileMissing);
        case Outcome::Link:
            refuse(std::errc::too_many_symbolic_link_levels, texts::kFileIsLink);
        case Outcome::NotRegular:
            refuse(std::errc::invalid_argument, texts::kNotRegularFile);
        case Outcome::OtherOwner:
            refuse(std::errc::operation_not_permitted, texts::kOtherUsersFile);
        case Outcome::OthersHaveAccess:
            refuse(std::errc::permission_denied, texts::kOthersHaveAccess);
        case Outcome::TooLarge:
            refuse(std::errc::file_too_large, texts::tooLarge(maxBytes));
        case Outcome::OpenFailed:
        case Outcome::ReadFailed:
            break;
    }
    // Reached when opening or reading failed: there the system's own error says what happened, so
    // it is thrown without an added reason, unlike the refusals above, which pair a chosen code
    // with a text.
    throw std::system_error(read.error);
}

}  // namespace renumbering::platform
