#include "command_line/arguments.h"

#include <algorithm>

namespace command_line {

namespace {

struct Flag {
    const char* name;
    bool Options::*field;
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
constexpr Valued kValued[] = {{"--patients", &Options::patients}, {"--config", &Options::config}};

}  // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> seen;
    auto once = [&seen](const std::string& name) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            throw UsageError("opzione " + name + " ripetuta");
        }
        seen.push_back(name);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const Flag& f) {
            return name == f.name || (f.shortName != nullptr && argument == f.shortName);
        });
        if (flag != std::end(kFlags)) {
            if (equals != std::string::npos) {
                throw UsageError("l'opzione " + name + " non vuole un valore");
            }
            once(flag->name);
            options.*(flag->field) = flag->value;
            continue;
        }
        const auto valued = std::find_if(std::begin(kValued), std::end(kValued),
                                         [&](const Valued& v) { return name == v.name; });
        if (valued == std::end(kValued)) {
            throw UsageError(argument.rfind("--", 0) == 0 ? "opzione sconosciuta " + name
                                                          : "argomento inatteso " + argument);
        }
        once(name);
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            throw UsageError("manca il valore di " + name);
        }
        // An empty name would open no database; a typo such as "--patients --check"
        // would take the next option as a path.
        if (value.empty() || value.rfind("--", 0) == 0) {
            throw UsageError("manca il valore di " + name);
        }
        options.*(valued->field) = value;
    }
    if (options.help || options.version || options.initCredentials) {
        return options;
    }
    for (const Valued& valued : kValued) {
        if ((options.*(valued.field)).empty()) {
            throw UsageError(std::string("manca ") + valued.name + " DATABASE");
        }
    }
    return options;
}

std::string usageText(const std::string& programName) {
    return "Uso: " + programName +
           " --patients DATABASE --config DATABASE [--no-appointments] [--check] [--yes]\n"
           "     " +
           programName +
           " --init-credentials\n"
           "     " +
           programName +
           " -h | --help | -V | --version\n"
           "Senza argomenti si apre la finestra.\n"
           "\n"
           "Dà a ogni paziente dell'anagrafica un nuovo codice personale (1, 2, 3... in ordine\n"
           "di CODICE_CLIENTE) e lo porta negli appuntamenti del database di configurazione.\n"
           "Un DATABASE è un percorso locale oppure host[/porta]:percorso.\n"
           "\n"
           "  --patients DATABASE  il database dei pazienti (ANAGRAFICA)\n"
           "  --config DATABASE    il database di configurazione (IMPOSTAZIONI, appuntamenti)\n"
           "  --no-appointments    non aggiornare gli appuntamenti (\"Aggiorna Appuntamenti\"\n"
           "                       tolto)\n"
           "  --check              solo la verifica: dice che cosa farebbe la conversione e\n"
           "                       non scrive nulla, nemmeno il registro\n"
           "  --yes                non chiedere conferma (serve senza un terminale)\n"
           "  --init-credentials   scrive le credenziali dell'utente (utente e password\n"
           "                       chiesti sul terminale) in ~/.config/Project1/\n"
           "  -h, --help           questo aiuto\n"
           "  -V, --version        la versione\n"
           "\n"
           "Uscita: 0 riuscita (con --check: la conversione si potrebbe avviare), 1 conversione\n"
           "non riuscita, rifiutata o non avviata, 2 riga di comando errata, 3 conversione\n"
           "fermata a metà (da un segnale o da un errore): lo stesso comando la completa.\n";
}

}  // namespace command_line
