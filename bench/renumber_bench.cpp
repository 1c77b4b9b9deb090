// Benchmark of the renumbering run on a generated embedded database pair.
//
// It builds one patients database and one configuration database in a temporary
// folder, then measures each variant on a fresh copy of the pair:
//   run              the run exactly as the window drives it;
//   straightforward  one "UPDATE ... WHERE BADGE = :OLD" per table and record;
//   commit_floor     the run's commits with retaining, and nothing else.
// Every figure goes to standard output as one "name: value" line; what it is doing
// goes to standard error.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/info_reply.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/practice_databases.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_interaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_sql.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Rows sent per execution of the filling block: the codes travel end to end in one
// varchar parameter of at most this many bytes.
constexpr std::size_t kFillBytes = 32000;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
    std::size_t patients = 2000;
    std::size_t tables = 3;
    std::size_t rows = 100000;
    bool skipStraightforward = false;
    bool keep = false;
    bool forcedWrites = true;
    unsigned seed = 1;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << problem << "\n"
              << "usage: renumber_bench [--patients N] [--tables T] [--rows M]\n"
                 "                      [--skip-straightforward] [--keep]\n"
                 "                      [--forced-writes on|off] [--seed S]\n";
    std::exit(2);
}

std::size_t positive(const std::string& option, const char* text) {
    try {
        std::size_t used = 0;
        const unsigned long long value = std::stoull(text, &used);
        if (used == std::string(text).size() && value > 0) {
            return static_cast<std::size_t>(value);
        }
    } catch (const std::exception&) {
        // Reported below.
    }
    usage(option + " needs a positive whole number, not \"" + text + "\"");
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage(option + " needs a value");
            }
            return argv[++i];
        };
        if (option == "--patients") {
            options.patients = positive(option, value());
        } else if (option == "--tables") {
            options.tables = positive(option, value());
        } else if (option == "--rows") {
            options.rows = positive(option, value());
        } else if (option == "--seed") {
            options.seed = static_cast<unsigned>(positive(option, value()));
        } else if (option == "--skip-straightforward") {
            options.skipStraightforward = true;
        } else if (option == "--keep") {
            options.keep = true;
        } else if (option == "--forced-writes") {
            const std::string mode = value();
            if (mode != "on" && mode != "off") {
                usage("--forced-writes takes on or off");
            }
            options.forcedWrites = mode == "on";
        } else {
            usage("unknown option " + option);
        }
    }
    return options;
}

// ---------------------------------------------------------------------------
// The generated data. Patient i (in CODICE_CLIENTE order) gets the new code i + 1;
// the old codes are a shuffled 1..N, so that almost every new code is some later
// patient's old code.

struct Practice {
    Options options;
    std::vector<std::string> oldCodes;  // by patient, in key order

    std::string tableName(std::size_t table) const { return "AGENDA" + std::to_string(table + 1); }
    // CODICE_CLIENTE of patient i: rising, with gaps as deletions leave them.
    static std::string patientKey(std::size_t i) { return std::to_string(100 + i * 3); }

    // Which patient each row (ID = index + 1) of a table belongs to: M/N rows per
    // patient, in random order. Made again whenever needed rather than kept.
    std::vector<std::uint32_t> rowOwners(std::size_t table) const {
        std::vector<std::uint32_t> owners(options.rows);
        for (std::size_t i = 0; i < owners.size(); ++i) {
            owners[i] = static_cast<std::uint32_t>(i % options.patients);
        }
        std::mt19937 random(options.seed * 7919U + static_cast<unsigned>(table) + 1U);
        std::shuffle(owners.begin(), owners.end(), random);
        return owners;
    }
};

Practice makePractice(const Options& options) {
    Practice practice{options, {}};
    std::vector<std::size_t> codes(options.patients);
    std::iota(codes.begin(), codes.end(), std::size_t{1});
    std::mt19937 random(options.seed);
    std::shuffle(codes.begin(), codes.end(), random);
    for (const std::size_t code : codes) {
        practice.oldCodes.push_back(std::to_string(code));
    }
    return practice;
}

std::string settingsText(const Practice& practice) {
    std::vector<std::string> lines;
    for (std::size_t t = 0; t < practice.options.tables; ++t) {
        lines.push_back("Tabella" + std::to_string(t + 1) + "=" + practice.tableName(t));
    }
    return testing_support::settingsText(lines);
}

std::string configDdl(const Practice& practice) {
    std::string sql = "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n";
    sql += "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(settingsText(practice)) + ");\n";
    for (std::size_t t = 0; t < practice.options.tables; ++t) {
        // BADGE has no index, as in the users' databases.
        sql += "create table " + practice.tableName(t) +
               " (ID integer not null primary key, BADGE varchar(20), DATA_ORA timestamp,"
               " DURATA integer, NOTE varchar(40));\n";
    }
    return sql;
}

void fillPatients(const Practice& practice, const fs::path& file) {
    const auto attachment = testing_support::makeConnection(file.string(), 1);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    db::SqlStatement insert(connection, transaction);
    insert.setNamedParameters(false);
    insert.setText(
        "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, COGNOME, NOME, CITTA, TELEFONO,"
        " SESSO) values (?, 0, ?, ?, ?, ?, ?, ?)");
    static const std::array<const char*, 6> surnames = {"ROSSI",    "BIANCHI", "VERDI",
                                                        "ESPOSITO", "COLOMBO", "RICCI"};
    static const std::array<const char*, 5> names = {"MARIO", "LUCIA", "PAOLO", "ANNA", "LUCA"};
    for (std::size_t i = 0; i < practice.oldCodes.size(); ++i) {
        insert.setParameter(std::size_t{0}, db::SqlValue::text(Practice::patientKey(i)));
        insert.setParameter(std::size_t{1}, db::SqlValue::text(practice.oldCodes[i]));
        insert.setParameter(std::size_t{2}, db::SqlValue::text(surnames[i % surnames.size()]));
        insert.setParameter(std::size_t{3}, db::SqlValue::text(names[i % names.size()]));
        insert.setParameter(std::size_t{4},
                            i % 4 == 0 ? db::SqlValue::null() : db::SqlValue::text("MILANO"));
        insert.setParameter(std::size_t{5},
                            i % 3 == 0 ? db::SqlValue::null() : db::SqlValue::text("02 1234567"));
        insert.setParameter(std::size_t{6}, db::SqlValue::text(i % 2 == 0 ? "M" : "F"));
        insert.execute();
    }
    transaction.commit();
    connection.setConnected(false);
}

void fillAppointments(const Practice& practice, const fs::path& file) {
    std::size_t width = 1;
    for (const std::string& code : practice.oldCodes) {
        width = std::max(width, code.size());
    }
    const auto attachment = testing_support::makeConnection(file.string(), 3);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    const std::size_t perExecution = kFillBytes / width;
    for (std::size_t t = 0; t < practice.options.tables; ++t) {
        // The rows are made on the server from a list of codes, each padded to the
        // same width: far faster than one round trip per row.
        db::SqlStatement fill(connection, transaction);
        fill.setNamedParameters(false);
        fill.setText("execute block (FIRST_ID integer = ?, CODES varchar(" +
                     std::to_string(kFillBytes) +
                     ") = ?)\n"
                     "as\n"
                     "declare I integer = 1;\n"
                     "declare ID integer;\n"
                     "begin\n"
                     "  ID = FIRST_ID;\n"
                     "  while (I < char_length(CODES)) do\n"
                     "  begin\n"
                     "    insert into " +
                     practice.tableName(t) +
                     " (ID, BADGE, DATA_ORA, DURATA, NOTE) values (:ID,"
                     " trim(substring(:CODES from :I for " +
                     std::to_string(width) +
                     ")), dateadd(:ID * 7 minute to timestamp '2015-01-01 08:00'),"
                     " 15 + mod(:ID, 4) * 15, iif(mod(:ID, 10) = 0, 'controllo', null));\n"
                     "    I = I + " +
                     std::to_string(width) +
                     ";\n"
                     "    ID = ID + 1;\n"
                     "  end\n"
                     "end");
        const std::vector<std::uint32_t> owners = practice.rowOwners(t);
        for (std::size_t first = 0; first < owners.size(); first += perExecution) {
            std::string codes;
            const std::size_t last = std::min(owners.size(), first + perExecution);
            for (std::size_t r = first; r < last; ++r) {
                std::string code = practice.oldCodes[owners[r]];
                code.resize(width, ' ');
                codes += code;
            }
            fill.setParameter(std::size_t{0}, db::SqlValue::text(std::to_string(first + 1)));
            fill.setParameter(std::size_t{1}, db::SqlValue::text(codes));
            fill.execute();
        }
    }
    transaction.commit();
    connection.setConnected(false);
}

// ---------------------------------------------------------------------------
// The program's own wiring of the two sides, opened as "Apri Database" opens them.

void openSides(renumbering::PracticeDatabases& sides, const std::pair<fs::path, fs::path>& copy,
               const fs::path& listFolder) {
    sides.setCredentials(testing_support::testCredentials());
    sides.open(copy.first.string(), copy.second.string(), listFolder);
}

// One number of isc_database_info; -1 when the reply does not hold it.
std::int64_t databaseInfo(db::Connection& connection, char item) {
    const std::array<char, 2> items = {item, isc_info_end};
    std::array<char, 32> reply{};
    ISC_STATUS_ARRAY status{};
    connection.api().database_info(status, connection.handle(), static_cast<short>(items.size()),
                                   items.data(), static_cast<short>(reply.size()), reply.data());
    if (status[0] == 1 && status[1] != 0) {
        return -1;
    }
    const auto data = db::findInfoItem({reply.data(), reply.size()}, item);
    return data ? db::littleEndianInteger(*data) : -1;
}

// Forced writes as the database header says, to be sure which mode was measured.
std::string forcedWritesOf(db::Connection& connection) {
    const std::int64_t value = databaseInfo(connection, isc_info_forced_writes);
    return value < 0 ? "unknown" : (value != 0 ? "on" : "off");
}

// Pages the engine has written to both files since they were attached. With forced
// writes each is a synchronous write, which is where a run's time goes.
std::int64_t pageWrites(db::Connection& patients, db::Connection& config) {
    return databaseInfo(patients, isc_info_writes) + databaseInfo(config, isc_info_writes);
}

// The window's side of a run: Yes, the check box ticked. The moments at which the
// run is confirmed, a patient's post (with its commit) is done and progress is shown
// split its time into the phases of each record.
class TimedInteraction : public renumbering::RunInteraction {
public:
    bool confirm(const std::string& /*question*/) override {
        // The snapshot and the journal follow at once.
        started_ = Clock::now();
        last_ = started_;
        return true;
    }

    bool updateAppointments() override { return true; }

    // Called from the patient register's after-post, once its commit is done.
    void patientPosted() {
        const Clock::time_point now = Clock::now();
        if (posts_++ == 0) {
            firstRecord_ = seconds(started_, now);
        } else {
            patientSeconds_ += seconds(last_, now);
        }
        last_ = now;
    }

    void showProgress(const std::string& /*text*/) override {
        const Clock::time_point now = Clock::now();
        appointmentSeconds_ += seconds(last_, now);
        last_ = now;
        ++records_;
    }

    void showEnd(const std::string& /*text*/) override {}

    std::size_t records() const { return records_; }
    // Posting a patient (with its commit) and moving on, from the second record on.
    double patientSeconds() const { return patientSeconds_; }
    // The appointment statements and their commits, all records.
    double appointmentSeconds() const { return appointmentSeconds_; }
    // The snapshot and the journal plus the first record's post.
    double firstRecordSeconds() const { return firstRecord_; }

private:
    static double seconds(Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    }

    std::size_t posts_ = 0;
    std::size_t records_ = 0;
    Clock::time_point started_, last_;
    double firstRecord_ = 0, patientSeconds_ = 0, appointmentSeconds_ = 0;
};

// ---------------------------------------------------------------------------

class Bench {
public:
    explicit Bench(const Options& options) : practice_(makePractice(options)) {}
    ~Bench() {
        if (!folder_.empty() && !practice_.options.keep) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    int measure();

private:
    void setUp();
    // A fresh copy of the pair for one variant, made while nothing is attached to it.
    std::pair<fs::path, fs::path> freshCopy(const std::string& variant);
    void discard(const std::pair<fs::path, fs::path>& copy);

    double run(bool& correct);
    double straightforward(std::size_t& wrongRows);
    double commitFloor(bool withWrites);
    std::size_t wrongAppointmentRows(const fs::path& configFile);
    std::size_t wrongPatientCodes(const fs::path& patientsFile);
    void writesFigures(const std::string& variant, renumbering::PracticeDatabases& sides,
                       std::int64_t before, double seconds);

    void figure(const std::string& name, const std::string& value) {
        std::cout << name << ": " << value << "\n" << std::flush;
    }
    void figure(const std::string& name, double value) {
        std::ostringstream text;
        text.precision(6);
        text << value;
        figure(name, text.str());
    }

    Practice practice_;
    fs::path folder_;
    fs::path patientsMaster_, configMaster_;
};

void Bench::writesFigures(const std::string& variant, renumbering::PracticeDatabases& sides,
                          std::int64_t before, double seconds) {
    const std::int64_t writes =
        pageWrites(sides.patientsConnection, sides.configConnection) - before;
    figure(variant + "_page_writes", std::to_string(writes));
    if (writes > 0) {
        figure(variant + "_ms_per_page_write", seconds * 1000.0 / static_cast<double>(writes));
    }
}

void Bench::setUp() {
    std::string pattern = (fs::temp_directory_path() / "renumber_bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    folder_ = pattern;
    patientsMaster_ = folder_ / "Pazienti.fdb";
    configMaster_ = folder_ / "Agenda.fdb";
    const Options& options = practice_.options;

    std::cerr << "# building the databases in " << folder_.string() << "\n";
    const Clock::time_point start = Clock::now();
    testing_support::createDatabase(patientsMaster_, testing_support::anagraficaTableSql(), 1);
    testing_support::createDatabase(configMaster_, configDdl(practice_), 3);
    // Filled without forced writes, which would only slow the filling down; the
    // mode to measure is set afterwards.
    testing_support::setForcedWrites(patientsMaster_, false);
    testing_support::setForcedWrites(configMaster_, false);
    fillPatients(practice_, patientsMaster_);
    fillAppointments(practice_, configMaster_);
    testing_support::setForcedWrites(patientsMaster_, options.forcedWrites);
    testing_support::setForcedWrites(configMaster_, options.forcedWrites);
    figure("setup_seconds", secondsSince(start));
    figure("patients_db_mb", static_cast<double>(fs::file_size(patientsMaster_)) / 1048576.0);
    figure("config_db_mb", static_cast<double>(fs::file_size(configMaster_)) / 1048576.0);
}

std::pair<fs::path, fs::path> Bench::freshCopy(const std::string& variant) {
    const fs::path patients = folder_ / ("Pazienti-" + variant + ".fdb");
    const fs::path config = folder_ / ("Agenda-" + variant + ".fdb");
    fs::copy_file(patientsMaster_, patients, fs::copy_options::overwrite_existing);
    fs::copy_file(configMaster_, config, fs::copy_options::overwrite_existing);
    return {patients, config};
}

void Bench::discard(const std::pair<fs::path, fs::path>& copy) {
    if (!practice_.options.keep) {
        fs::remove(copy.first);
        fs::remove(copy.second);
    }
}

double Bench::run(bool& correct) {
    std::cerr << "# run\n";
    const auto copy = freshCopy("run");
    const fs::path listFolder = folder_ / "run";
    fs::create_directory(listFolder);
    double seconds = 0;
    {
        const Clock::time_point openStart = Clock::now();
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        figure("run_open_seconds", secondsSince(openStart));
        figure("forced_writes_patients_db", forcedWritesOf(sides.patientsConnection));
        figure("forced_writes_config_db", forcedWritesOf(sides.configConnection));
        TimedInteraction window;
        // The register's own after-post (its commit) stays; the moment it is done is
        // noted besides.
        const db::DataSet::Notification commit = sides.patientRegister.afterPost;
        sides.patientRegister.afterPost = [commit, &window](db::DataSet& sender) {
            commit(sender);
            window.patientPosted();
        };
        renumbering::RenumberingRun run(sides.runComponents(listFolder / "journal"), window);
        // Only the run itself is timed: from the confirmation to the end message.
        const std::int64_t writesBefore =
            pageWrites(sides.patientsConnection, sides.configConnection);
        const Clock::time_point start = Clock::now();
        run.execute();
        seconds = secondsSince(start);
        figure("run_journal_seconds", run.journalSeconds());
        writesFigures("run", sides, writesBefore, seconds);
        const std::size_t records = window.records();
        const double meanPost = records > 1 ? window.patientSeconds() / double(records - 1) : 0;
        figure("run_records", std::to_string(records));
        figure("run_snapshot_seconds", std::max(0.0, window.firstRecordSeconds() - meanPost));
        figure("run_patient_post_seconds", window.patientSeconds() + meanPost);
        figure("run_appointment_update_seconds", window.appointmentSeconds());
        sides.close();
    }
    std::cerr << "# checking the run's result\n";
    const std::size_t wrongRows = wrongAppointmentRows(copy.second);
    const std::size_t wrongPatients = wrongPatientCodes(copy.first);
    figure("run_wrong_rows", std::to_string(wrongRows));
    figure("run_wrong_patient_codes", std::to_string(wrongPatients));
    correct = wrongRows == 0 && wrongPatients == 0;
    discard(copy);
    return seconds;
}

double Bench::straightforward(std::size_t& wrongRows) {
    std::cerr << "# straightforward\n";
    const auto copy = freshCopy("straightforward");
    const fs::path listFolder = folder_ / "straightforward";
    fs::create_directory(listFolder);
    double seconds = 0;
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        std::vector<std::unique_ptr<db::SqlStatement>> updates;
        for (const std::string& table : sides.agendaTables.names()) {
            auto update =
                std::make_unique<db::SqlStatement>(sides.configConnection, sides.configTransaction);
            update->setText("UPDATE " + table + " SET BADGE = :NEW WHERE BADGE = :OLD");
            updates.push_back(std::move(update));
        }
        const std::int64_t writesBefore =
            pageWrites(sides.patientsConnection, sides.configConnection);
        const Clock::time_point start = Clock::now();
        db::DataSet& patients = sides.patientRegister;
        patients.first();
        std::int32_t counter = 0;
        while (!patients.eof()) {
            ++counter;
            const std::string newCode = std::to_string(counter);
            const std::string oldCode = patients.fieldAsText("BADGE");
            patients.edit();
            patients.setFieldText("BADGE", newCode);
            patients.post();
            for (auto& update : updates) {
                update->setParameter("NEW", db::SqlValue::text(newCode));
                update->setParameter("OLD", db::SqlValue::text(oldCode));
                update->execute();
                sides.configTransaction.commitRetaining();
            }
            patients.next();
        }
        seconds = secondsSince(start);
        writesFigures("straightforward", sides, writesBefore, seconds);
        updates.clear();
        sides.close();
    }
    wrongRows = wrongAppointmentRows(copy.second);
    discard(copy);
    return seconds;
}

double Bench::commitFloor(bool withWrites) {
    const std::string variant = withWrites ? "commit_floor" : "commit_floor_empty";
    std::cerr << "# " << variant << "\n";
    const auto copy = freshCopy(variant);
    const fs::path listFolder = folder_ / variant;
    fs::create_directory(listFolder);
    double seconds = 0;
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        const std::size_t tables = sides.agendaTables.names().size();
        // The server makes nothing durable for a transaction that wrote nothing, so
        // a bare commit costs next to nothing. The cheapest commit that does commit
        // follows the write of one row: the record's own patient row, and one
        // appointment row per table, by primary key, to the value it already has.
        db::SqlStatement touchPatient(sides.patientsConnection, sides.patientsTransaction);
        touchPatient.setNamedParameters(false);
        touchPatient.setText("update ANAGRAFICA set BADGE = BADGE where CODICE_CLIENTE = ?");
        std::vector<std::unique_ptr<db::SqlStatement>> touchRows;
        for (const std::string& table : sides.agendaTables.names()) {
            auto touch =
                std::make_unique<db::SqlStatement>(sides.configConnection, sides.configTransaction);
            touch->setNamedParameters(false);
            touch->setText("update " + table + " set BADGE = BADGE where ID = ?");
            touchRows.push_back(std::move(touch));
        }
        const std::size_t rows = practice_.options.rows;
        const std::int64_t writesBefore =
            pageWrites(sides.patientsConnection, sides.configConnection);
        const Clock::time_point start = Clock::now();
        for (std::size_t record = 0; record < practice_.options.patients; ++record) {
            if (withWrites) {
                touchPatient.setParameter(std::size_t{0},
                                          db::SqlValue::text(Practice::patientKey(record)));
                touchPatient.execute();
            }
            sides.patientsTransaction.commitRetaining();
            for (std::size_t t = 0; t < tables; ++t) {
                if (withWrites) {
                    // Spread over the table, as a record's rows are.
                    const std::size_t id = (record * 7919 + t * 104729) % rows + 1;
                    touchRows[t]->setParameter(std::size_t{0},
                                               db::SqlValue::text(std::to_string(id)));
                    touchRows[t]->execute();
                }
                sides.configTransaction.commitRetaining();
            }
        }
        seconds = secondsSince(start);
        writesFigures(variant, sides, writesBefore, seconds);
        touchRows.clear();
        sides.close();
    }
    discard(copy);
    return seconds;
}

std::size_t Bench::wrongAppointmentRows(const fs::path& configFile) {
    const auto attachment = testing_support::makeConnection(configFile.string(), 3);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    std::size_t wrong = 0;
    for (std::size_t t = 0; t < practice_.options.tables; ++t) {
        const std::vector<std::uint32_t> owners = practice_.rowOwners(t);
        std::vector<bool> seen(owners.size(), false);
        db::SqlStatement select(connection, transaction);
        select.setText("select ID, BADGE from " + practice_.tableName(t));
        select.execute();
        while (select.fetch()) {
            const std::int64_t id = std::stoll(select.value(0).asText());
            if (id < 1 || static_cast<std::size_t>(id) > owners.size()) {
                ++wrong;
                continue;
            }
            const auto row = static_cast<std::size_t>(id - 1);
            seen[row] = true;
            if (select.value(1).asText() != std::to_string(owners[row] + 1)) {
                ++wrong;
            }
        }
        wrong += static_cast<std::size_t>(std::count(seen.begin(), seen.end(), false));
    }
    transaction.commit();
    connection.setConnected(false);
    return wrong;
}

std::size_t Bench::wrongPatientCodes(const fs::path& patientsFile) {
    const auto attachment = testing_support::makeConnection(patientsFile.string(), 1);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    db::SqlStatement select(connection, transaction);
    select.setText("select BADGE from ANAGRAFICA order by CODICE_CLIENTE");
    select.execute();
    std::size_t wrong = 0;
    std::size_t index = 0;
    while (select.fetch()) {
        ++index;
        if (select.value(0).asText() != std::to_string(index)) {
            ++wrong;
        }
    }
    transaction.commit();
    connection.setConnected(false);
    return wrong + (index == practice_.options.patients ? 0 : 1);
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int Bench::measure() {
    const Options& options = practice_.options;
    figure("patients", std::to_string(options.patients));
    figure("tables", std::to_string(options.tables));
    figure("rows", std::to_string(options.rows));
    figure("forced_writes", options.forcedWrites ? "on" : "off");
    setUp();
    figure("setup_peak_rss_mb", peakRssMb());

    bool correct = false;
    const double runSeconds = run(correct);
    figure("run_seconds", runSeconds);
    figure("run_correct", correct ? "yes" : "no");
    figure("patients_per_second", static_cast<double>(options.patients) / runSeconds);
    figure("seconds_per_patient", runSeconds / static_cast<double>(options.patients));

    const double emptyFloorSeconds = commitFloor(false);
    figure("commit_floor_empty_seconds", emptyFloorSeconds);
    const double floorSeconds = commitFloor(true);
    figure("commit_floor_seconds", floorSeconds);
    figure("commit_floor_commits", std::to_string(options.patients * (1 + options.tables)));
    figure("ratio_commit_floor", runSeconds / floorSeconds);

    if (!options.skipStraightforward) {
        std::size_t wrongRows = 0;
        const double straightSeconds = straightforward(wrongRows);
        figure("straightforward_seconds", straightSeconds);
        // The straightforward form renumbers rows again when a new code equals a
        // later patient's old code: this many rows end with another patient's code.
        figure("straightforward_wrong_rows", std::to_string(wrongRows));
        figure("ratio_straightforward", straightSeconds / runSeconds);
    }
    figure("peak_rss_mb", peakRssMb());
    if (options.keep) {
        figure("kept_folder", folder_.string());
    }
    return correct ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Bench bench(parseOptions(argc, argv));
        return bench.measure();
    } catch (const std::exception& error) {
        std::cerr << "renumber_bench: " << error.what() << "\n";
        return 3;
    }
}
