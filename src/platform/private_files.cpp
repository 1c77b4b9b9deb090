// What the systems' private files share: making a file new, writing and reading
// it, and the refusals' codes and reasons.

#include "platform/private_files.h"

#include <algorithm>

#include "platform/file_reading.h"
#include "texts/operator_texts.h"

namespace platform {

// A read may give less than the chunk holds, so a short one does not end the loop; only 0 does.
std::string readToEnd(const ReadSome& readSome) {
    std::string text;
    char chunk[65536];
    for (std::size_t got = readSome(chunk, sizeof chunk); got > 0;
         got = readSome(chunk, sizeof chunk)) {
        text.append(chunk, got);
    }
    return text;
}

// With size 10 and maxBytes 100 the buffer starts at 11 bytes: an unchanged file fills 10, and the
// next read gives 0. If the file keeps growing, the buffer goes 11, 22, 44, 88, 101, and the 101st
// byte proves it too large.
std::string readCapped(std::size_t size, std::size_t maxBytes, const ReadSome& readSome) {
    using Problem = PrivateFileError::Problem;
    if (size > maxBytes) {
        throw PrivateFileError::refusal(Problem::TooLarge, maxBytes);
    }
    // At most one byte more than the cap, so that a file grown since is caught; the
    // buffer grows with what is read, not to the cap at once.
    std::string text(size + 1, '\0');
    std::size_t done = 0;
    while (done < maxBytes + 1) {
        // Keeps room for at least one byte: a read of 0 bytes would look like the end of the file.
        if (done == text.size()) {
            text.resize(std::min(maxBytes + 1, text.size() * 2));
        }
        const std::size_t got = readSome(text.data() + done, text.size() - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (done > maxBytes) {
        throw PrivateFileError::refusal(Problem::TooLarge, maxBytes);
    }
    // Drops the unused tail, also when the file turned out shorter than announced.
    text.resize(done);
    return text;
}

void readCappedInPieces(std::size_t size, std::size_t maxBytes, const ReadSome& readSome,
                        const std::function<bool(std::string_view)>& piece) {
    using Problem = PrivateFileError::Problem;
    if (size > maxBytes) {
        throw PrivateFileError::refusal(Problem::TooLarge, maxBytes);
    }
    std::string buffer(std::size_t{1} << 20, '\0');
    std::size_t done = 0;
    for (std::size_t got = readSome(buffer.data(), buffer.size()); got > 0;
         got = readSome(buffer.data(), buffer.size())) {
        done += got;
        if (done > maxBytes) {
            throw PrivateFileError::refusal(Problem::TooLarge, maxBytes);
        }
        if (!piece(std::string_view(buffer.data(), got))) {
            return;
        }
    }
}

// A taken name comes back through `existing` and is thrown here, while createIfAbsent turns it
// into nothing; open throws the other failures itself.
NewFile NewFile::create(const std::filesystem::path& file) {
    std::error_code existing;
    const std::intptr_t handle = open(file, existing);
    if (existing) {
        throw std::system_error(existing);
    }
    return NewFile(handle);
}

NewFile NewFile::appendTo(const std::filesystem::path& file) {
    return NewFile(openForAppending(file));
}

std::optional<NewFile> NewFile::createIfAbsent(const std::filesystem::path& file) {
    std::error_code existing;
    const std::intptr_t handle = open(file, existing);
    if (existing) {
        return std::nullopt;
    }
    return NewFile(handle);
}

// The source gives up its handle, so that only one of the two destructors closes it.
NewFile::NewFile(NewFile&& other) noexcept : handle_(other.handle_) {
    other.handle_ = kNone;
}

// writeSome may take only part of the bytes. When a later part fails, the earlier ones stay in the
// file.
void NewFile::write(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        done += writeSome(bytes.data() + done, bytes.size() - done);
    }
}

// Leaves the position at the end, so a write that follows appends.
std::string NewFile::readAll() {
    rewind();
    return readToEnd([this](char* into, std::size_t most) { return readSome(into, most); });
}

PrivateFileError PrivateFileError::refusal(Problem problem, std::size_t maxBytes) {
    const auto refused = [problem](std::errc code, const std::string& reason) {
        return PrivateFileError(problem, std::make_error_code(code), reason);
    };
    switch (problem) {
        case Problem::Missing:
            return refused(std::errc::no_such_file_or_directory, texts::kFileMissing);
        case Problem::Link:
            return refused(std::errc::too_many_symbolic_link_levels, texts::kFileIsLink);
        case Problem::NotRegular:
            return refused(std::errc::invalid_argument, texts::kNotRegularFile);
        case Problem::NotFolder:
            return refused(std::errc::not_a_directory, texts::kNotAFolder);
        case Problem::OtherOwner:
            return refused(std::errc::operation_not_permitted, texts::kOtherUsersFile);
        case Problem::OthersHaveAccess:
            return refused(std::errc::permission_denied, texts::kOthersHaveAccess);
        case Problem::TooLarge:
            return refused(std::errc::file_too_large, texts::tooLarge(maxBytes));
        case Problem::OpenFailed:
        case Problem::ReadFailed:
            break;
    }
    // These two normally carry the system's own code through the public constructor; asked for
    // here, they get a general I/O error without a reason.
    return {problem, std::make_error_code(std::errc::io_error)};
}

}  // namespace platform
