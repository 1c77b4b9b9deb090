/*
 * Builds the whole CSV text in memory from a run's journal and the per-table tallies, then stores
 * it in the folder under a name not yet taken. Text values pass through the quoting helper, while
 * counts go in as plain numbers. When the file cannot be created or written, the caller gets a
 * JournalError that names the file and says that the conversion itself has finished.
 */
#include "renumbering/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace renumbering {

namespace {

namespace fs = std::filesystem;

// A field is quoted when a spreadsheet would otherwise split or trim it.
std::string field(const std::string& text) {
    // Inner quotes are doubled, so a"b is stored as "a""b", and a;b becomes "a;b". Empty text
    // stays unquoted, and testing for it first keeps front() and back() off an empty string.
    if (text.find_first_of(";\"\r\n") == std::string::npos &&
        (text.empty() || (text.front() != ' ' && text.back() != ' '))) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string reportStem() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    return std::string("conversione-") + stamp;
}

JournalError reportError(const fs::path& file, const std::string& reason) {
    return JournalError("La conversione è terminata, ma il resoconto " + file.string() +
                        " non si è potuto scrivere (" + reason +
                        "). Premere di nuovo \"Esegui\" per riprovare: i codici non cambiano più.");
}

}  // namespace

fs::path writeRunReport(const RunJournal& journal, const std::vector<TableTally>& tables,
                        const fs::path& folder) {
    std::string text = "CODICE_CLIENTE;Vecchio codice;Nuovo codice\r\n";
    for (const JournalPatient& patient : journal.patients) {
        text += field(patient.id) + ";" + field(patient.original) + ";" + field(patient.newCode) +
                "\r\n";
    }
    text += "\r\nConversione avviata;" + field(journal.startedAt) + "\r\n";
    text += "Pazienti;" + std::to_string(journal.patients.size()) + "\r\n";
    if (!journal.updateAppointments) {
        text += "Appuntamenti;non aggiornati\r\n";
    } else {
        text += "Tabella;Righe aggiornate;Righe lasciate (cambiate da altri)\r\n";
        for (const TableTally& tally : tables) {
            text += field(tally.table) + ";" + std::to_string(tally.carried) + ";" +
                    std::to_string(tally.leftAlone) + "\r\n";
        }
        for (const PassedOverTable& passed : journal.passedOver) {
            text += field(passed.entry) + ";non aggiornata;" + field(passed.reason) + "\r\n";
        }
    }

    const std::string stem = reportStem();
    fs::path file = folder / (stem + ".csv");
    int fd = -1;
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an earlier report is not
    // overwritten. A second report within the same second gets the suffix -2, the next one -3.
    // Success or a different error ends the search at once.
    for (int n = 2; n < 100; ++n) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
        file = folder / (stem + "-" + std::to_string(n) + ".csv");
    }
    if (fd < 0) {
        throw reportError(file, std::strerror(errno));
    }
    // A write may take only part of the text: if 4096 of 10000 bytes went out, the next call
    // starts at byte 4096. One interrupted by a signal before writing is simply repeated.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            // The reason is taken before close and unlink, since either may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd);
            ::unlink(file.c_str());
            throw reportError(file, reason);
        }
        done += static_cast<std::size_t>(written);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(file.c_str());
        throw reportError(file, reason);
    }
    return file;
}

}  // namespace renumbering
