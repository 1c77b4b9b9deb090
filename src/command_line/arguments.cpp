/*
 * Turns the words after the program's name into an Options, or throws UsageError with the reason.
 * Two tables pair each spelling with the member it sets, so the parsing loop names no option
 * itself. Once every word is read, needsNoDatabase lets some requests through, then both database
 * names are required, and refuseConflicts judges the combination last. A misspelt option is
 * therefore refused even beside --help, while a missing database is not.
 */
#include "command_line/arguments.h"

#include <algorithm>

#include "texts/operator_texts.h"
#include "texts/pair_texts.h"

namespace command_line {

namespace {

struct Flag {
    const char* name;
    bool Options::*field;
    // What the option stores, not whether it was given: --no-appointments puts false in a member
    // that starts true.
    bool value;
    const char* shortName = nullptr;
};
constexpr Flag kFlags[] = {
    {"--no-appointments", &Options::appointments, false},
    {"--check", &Options::check, true},
    {"--yes", &Options::yes, true},
    {"--help", &Options::help, true, "-h"},
    {"--version", &Options::version, true, "-V"},
    {"--init-credentials", &Options::initCredentials, true},
};

struct Valued {
    const char* name;
    std::string Options::*field;
};
// The order matters: the first kDatabaseOptions entries are the required ones, so a new optional
// entry goes after them.
constexpr Valued kValued[] = {{"--patients", &Options::patients},
                              {"--config", &Options::config},
                              {"--backup", &Options::backup},
                              {"--undo", &Options::undo},
                              {"--repair-config", &Options::repairConfig},
                              {"--repair-patients", &Options::repairPatients}};
// The valued options that every run and check needs.
constexpr std::size_t kDatabaseOptions = 2;

// Options that each make sense alone but not together.
void refuseConflicts(const Options& options) {
    if (options.check && !options.backup.empty()) {
        throw UsageError(texts::kBackupWithCheck);
    }
    if (!options.undo.empty() && !options.appointments) {
        throw UsageError(texts::kUndoWithoutAppointments);
    }
    // An empty string means "not given", which holds because the parser refuses empty values.
    // --undo with --repair-config counts 2 and is refused.
    const int reports = (options.undo.empty() ? 0 : 1) + (options.repairConfig.empty() ? 0 : 1) +
                        (options.repairPatients.empty() ? 0 : 1);
    if (reports > 1) {
        throw UsageError(texts::kOneReportOption);
    }
    // One report and no undo means a single repair; an undo may still take --backup.
    if (reports == 1 && options.undo.empty() &&
        (!options.backup.empty() || !options.appointments)) {
        throw UsageError(texts::kRepairAlone);
    }
}

// The help, the version and --init-credentials, which open no database. The last
// writes the credentials and nothing else: another option would be left undone.
bool needsNoDatabase(const Options& options, std::size_t optionsGiven) {
    if (options.help || options.version) {
        return true;
    }
    // The count includes --init-credentials itself, so adding --yes makes 2 and is refused.
    if (options.initCredentials && optionsGiven > 1) {
        throw UsageError(texts::kInitCredentialsAlone);
    }
    return options.initCredentials;
}

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> seen;
    auto once = [&seen](const std::string& name) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            throw UsageError(texts::repeatedOption(name));
        }
        seen.push_back(name);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        // Cut at the first equals sign: "--config=a=b" gives the value "a=b". Without one, find
        // returns npos and substr keeps the whole word.
        const std::string name = argument.substr(0, equals);
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const Flag& f) {
            // The short form must be the whole word, so "-h=1" matches no flag and ends as an
            // unexpected argument.
            return name == f.name || (f.shortName != nullptr && argument == f.shortName);
        });
        if (flag != std::end(kFlags)) {
            if (equals != std::string::npos) {
                throw UsageError(texts::optionWithoutValue(name));
            }
            // Recorded under the table's name, so "-h --help" counts as a repetition.
            once(flag->name);
            options.*(flag->field) = flag->value;
            continue;
        }
        const auto valued = std::find_if(std::begin(kValued), std::end(kValued),
                                         [&](const Valued& v) { return name == v.name; });
        if (valued == std::end(kValued)) {
            throw UsageError(argument.rfind("--", 0) == 0 ? texts::unknownOption(name)
                                                          : texts::unexpectedArgument(argument));
        }
        once(name);
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Moves the loop's index too, or the value would be parsed next as an option.
            value = arguments[++i];
        } else {
            throw UsageError(texts::missingValue(name));
        }
        // An empty name would open no database; a typo such as "--patients --check"
        // would take the next option as a path.
        if (value.empty() || value.rfind("--", 0) == 0) {
            throw UsageError(texts::missingValue(name));
        }
        options.*(valued->field) = value;
    }
    if (needsNoDatabase(options, seen.size())) {
        return options;
    }
    // Goes in table order: with both missing, --patients is the one reported.
    for (std::size_t v = 0; v < kDatabaseOptions; ++v) {
        if ((options.*(kValued[v].field)).empty()) {
            throw UsageError(texts::missingDatabase(kValued[v].name));
        }
    }
    refuseConflicts(options);
    return options;
}

}  // namespace command_line
