/*
 * Loads the appointment table names by writing the settings text to a temporary file, reading it
 * back and parsing the agenda section. The names go straight into the caller's list, which is
 * marked with its source connection only at the end. File errors are rethrown with a message
 * naming the file and the step that failed.
 */
#include "renumbering/settings/appointment_list_loader.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "database/data_set.h"
#include "platform/local_encoding.h"
#include "platform/temporary_folder.h"
#include "renumbering/settings/ini_reader.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

std::runtime_error creationError(const std::filesystem::path& file,
                                 const std::system_error& error) {
    return std::runtime_error(
        texts::cannotCreateFile(platform::localText(file), error.code().message()));
}

// The failure as before, with the file and what was being done said first.
std::system_error fileError(const std::system_error& error, const char* what,
                            const std::filesystem::path& file) {
    return {error.code(), texts::fileFailure(what, platform::localText(file))};
}

}  // namespace

void loadAgendaTables(db::DataSet& settings, const std::filesystem::path& parent,
                      AgendaTables& tables) {
    // Clearing first also drops the old source mark, so after a failed loading belongsTo returns
    // false even if some names were stored.
    tables.clear();
    settings.fieldIndex(kSettingsField);
    // A folder of our own for one loading; it goes, with the list file, when the
    // loading ends.
    std::optional<platform::TemporaryFolder> folder;
    try {
        folder.emplace(parent);
    } catch (const std::system_error& error) {
        // No folder was made, so there is no real name to report; the message shows the naming
        // pattern instead.
        throw creationError(
            parent / platform::TemporaryFolder::namePattern() / kTemporaryIniFileName, error);
    }
    const std::filesystem::path listFile = folder->path() / kTemporaryIniFileName;
    std::string text;
    {
        // The file object ends with this block, before its folder does; the text is declared
        // outside so that it outlives both.
        std::optional<platform::NewFile> file;
        try {
            file.emplace(folder->createHeldFile(kTemporaryIniFileName));
        } catch (const std::system_error& error) {
            throw creationError(listFile, error);
        }
        try {
            file->write(settings.blobField(kSettingsField));
        } catch (const std::system_error& error) {
            throw fileError(error, texts::kCannotWrite, listFile);
        }
        try {
            // Reading goes through the file object already held, not through a second open by
            // path.
            text = file->readAll();
        } catch (const std::system_error& error) {
            throw fileError(error, texts::kCannotRead, listFile);
        }
    }
    std::vector<std::string>& names = tables.names();
    names = IniReader::fromText(std::move(text)).sectionValues(kAgendaSection);
    // Each item has the form name=value and only the value is kept. Cutting at the first '=' turns
    // 1=VISITE into VISITE, and 1=A=B into A=B.
    for (std::string& item : names) {
        const auto equals = item.find('=');
        if (equals != std::string::npos) {
            item.erase(0, equals + 1);
        }
    }
    // This must stay the last step, since the mark declares the list complete.
    tables.markLoadedFrom(settings.connection());
}

// The overload with an error code is used so that the failure can be reported with the name and
// value of the setting behind it.
std::filesystem::path temporaryFolderParent() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error) {
        return folder;
    }
    const platform::TemporaryFolderSetting setting = platform::temporaryFolderSetting();
    throw std::runtime_error(texts::temporaryFolderUnusable(setting.name, setting.value));
}

}  // namespace renumbering
