/*
 * Composes the Italian messages for a database that cannot be opened, one function for each cause.
 * The side, the name and the front go through three small helpers: database opens the sentence,
 * optionOf picks the command-line option, and thenAgain closes with the retry step in the words of
 * the window or of the command. No state is kept, and each message ends in a full stop so that
 * more text can follow it.
 */
#include "texts/opening_texts.h"

namespace texts {

namespace {

std::string database(const std::string& side, const std::string& name) {
    return "Il database " + side + " " + name;
}

// The option that names that side's database on the command line.
std::string optionOf(const std::string& side) {
    // A side other than kPatientsRole counts as the configuration one, so callers must pass the
    // role constant's own text, not a variant of it.
    return side == kPatientsRole ? "--patients" : "--config";
}

// What the operator does once the cause is put right.
std::string thenAgain(Front front) {
    // Starts in lower case because it finishes a sentence that its callers leave at a comma, and
    // it brings the full stop.
    return front == Front::Window ? "poi premere di nuovo \"Apri Database\"."
                                  : "poi avviare di nuovo il comando.";
}

}  // namespace

std::string tableMissing(const std::string& side, const std::string& name, const std::string& table,
                         Front front) {
    // Both tables are named whichever one is absent, since swapped paths and one file given twice
    // look alike from a single side.
    return database(side, name) + " non ha la tabella " + table + ": non è il database " + side +
           ". Forse i due database sono scambiati, o lo stesso file è indicato due volte: il "
           "database dei pazienti ha la tabella ANAGRAFICA, quello di configurazione la tabella "
           "IMPOSTAZIONI. " +
           (front == Front::Window ? "Correggere i due percorsi, "
                                   : "Correggere --patients e "
                                     "--config, ") +
           thenAgain(front);
}

std::string notADatabase(const std::string& side, const std::string& name, Front front) {
    return "Il file " + name + ", indicato come database " + side +
           ", non si legge come un database Firebird: forse è un altro file (un resoconto, un "
           "testo) o è danneggiato. Indicare il file del database " +
           side + (front == Front::Window ? ", " : " con " + optionOf(side) + ", ") +
           thenAgain(front);
}

std::string fileNotOpened(const std::string& side, const std::string& name, Front front) {
    return database(side, name) +
           " non si può aprire: il file non c'è in quel percorso, o l'utente non ha il permesso "
           "di leggerlo e scriverlo. Controllare il percorso, " +
           thenAgain(front);
}

std::string openedByServer(const std::string& side, const std::string& name, Front front) {
    // The local path is kept and only gets localhost: in front: /dati/x.fdb becomes
    // localhost:/dati/x.fdb, after the side's option on the command line.
    return database(side, name) +
           " è aperto da un server Firebird, e con un percorso locale non si può aprire insieme a "
           "lui. Indicarlo attraverso il server, " +
           (front == Front::Window ? "come localhost:" + name
                                   : "come " + optionOf(side) + " localhost:" + name) +
           " (o host:percorso per un server su un altro computer), " + thenAgain(front);
}

std::string databaseShutDown(const std::string& side, const std::string& name, Front front) {
    return database(side, name) +
           " è chiuso per manutenzione (shutdown, con gfix -shut): nessuno lo può aprire finché "
           "l'amministratore del database non lo riapre (gfix -online), " +
           thenAgain(front);
}

std::string loginRefused(const std::string& side, const std::string& name,
                         const std::string& credentialsFile, Front front) {
    // A known file is named and the sentence goes on with "correggervi"; an empty credentialsFile
    // gives the general wording. Both run into the same words about the two lines to correct.
    return "Il server ha rifiutato l'utente e la password delle credenziali per il database " +
           side + " " + name + ". " +
           (credentialsFile.empty()
                ? std::string("Correggere nel file delle credenziali")
                : "Le credenziali in uso sono nel file " + credentialsFile + ": correggervi") +
           " le righe user_name= e password= con quelle di un utente del server, " +
           thenAgain(front);
}

std::string serverNotAnswering(const std::string& side, const std::string& name,
                               const std::string& host, const std::string& port, Front front) {
    // The 3050 in the text is Firebird's default port, not the port argument, which the first
    // sentence already gives.
    return "Il server " + host + ", porta " + port + ", non risponde per il database " + side +
           " " + name +
           ". Il server Firebird è avviato su quel computer, e ascolta su quella porta? (Senza "
           "porta nel nome vale la 3050; un'altra si scrive host/porta:percorso.) Controllare, " +
           thenAgain(front);
}

std::string hostUnknown(const std::string& side, const std::string& name, const std::string& host,
                        Front front) {
    // Kept without its ending, because a hint may still have to go in before the retry step.
    std::string text = "Il computer " + host + " del database " + side + " " + name +
                       " non si trova in rete: controllare il suo nome";
#ifndef _WIN32
    // A Windows path read here: "C:" names a server.
    if (host.size() == 1) {
        // Split at its colon, C:\dati\x.fdb gives the one-letter host C, so the operator is told
        // how a local path begins here.
        text +=
            " (un percorso come C:\\... vale solo su Windows: qui un percorso locale comincia "
            "con /)";
    }
#endif
    return text + ", " + thenAgain(front);
}

std::string nameNotInLocale(const std::string& side, const std::string& name, Front front) {
    const std::string what = "Il nome del database " + side + " " + name +
                             " ha lettere che la lingua impostata per il programma non sa "
                             "scrivere";
#ifdef _WIN32
    // Moving the database is enough to open it, so the ordinary retry step can close the sentence.
    return what +
           ": la pagina di codice del sistema non le contiene. Spostare il database in una "
           "cartella con un nome senza lettere accentate, " +
           thenAgain(front);
#else
    const std::string locale = " (LANG o LC_ALL è forse C o POSIX). ";
    // thenAgain would not do here: a running program keeps the environment it was started with, so
    // the window has to be restarted with a UTF-8 locale before the button is pressed.
    return what + locale +
           (front == Front::Window
                ? "Riavviare il programma con una lingua UTF-8 (per esempio LANG=it_IT.UTF-8 o "
                  "LANG=C.UTF-8), poi premere di nuovo \"Apri Database\"."
                : "Avviare di nuovo il comando con una lingua UTF-8, per esempio con "
                  "LANG=C.UTF-8 davanti.");
#endif
}

}  // namespace texts
