// Benchmark of the renumbering run on a generated embedded database pair.
//
// It builds one patients database and one configuration database in a temporary
// folder, then measures each variant on a fresh copy of the pair:
//   run              the run exactly as the window drives it;
//   straightforward  one "UPDATE ... WHERE BADGE = :OLD" per table and record;
//   commit_floor     the run's commits with retaining, and nothing else;
//   set_sql          the renumbering as one transaction of set-based SQL, whose end
//                    state must equal the run's row for row.
// Before them it measures the check before a run, as the command line's --check
// makes it, and a database administrator's check in SQL beside it. Beside them it measures the
// engine's own synchronous page write (the floor), and the device's at random offsets (the old
// probe), and from the record keys of the rows each record owns the least page writes the run's
// commits need: how close the run comes to the disk's limit. Every figure goes to standard output
// as one "name: value" line; what it is doing goes to standard error.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_options.h"
#include "command_line/progress_meter.h"
#include "database/connection.h"
#include "database/data_set.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "database_figures.h"
#include "dba_check_sql.h"
#include "device_sync_write.h"
#include "engine_page_writes.h"
#include "page_floor.h"
#include "practice_data.h"
#include "process_figures.h"
#include "program_process.h"
#include "renumbering/form/practice_databases.h"
#include "renumbering/planning/run_plan.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/run/run_check.h"
#include "set_based_sql.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_sql.h"
#include "table_comparison.h"
#include "timed_interaction.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::Options;
using bench::Practice;

// Synchronous writes of the device measured before and after the run, and at each
// of kDeviceSamples pauses spread evenly over the run. The run is compared with the
// writes during it: on a machine whose load changes from second to second, only
// those meet the same load as the run's own writes.
constexpr std::size_t kDeviceWrites = 1000;
constexpr std::size_t kDeviceSamples = 100;
constexpr std::size_t kDeviceSampleWrites = 40;
// The engine's page writes: batches of commits before and after, and one at each
// pause; the fastest batch is the floor.
constexpr std::size_t kEngineBatches = 20;
constexpr std::size_t kEngineBatchCommits = 100;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's own wiring of the two sides, opened as "Apri Database" opens them.
void openSides(renumbering::PracticeDatabases& sides, const std::pair<fs::path, fs::path>& copy,
               const fs::path& listFolder) {
    sides.setCredentials(testing_support::testCredentials());
    sides.open(copy.first.string(), copy.second.string(), listFolder);
}

std::int64_t pageWrites(renumbering::PracticeDatabases& sides) {
    return bench::pageWrites(sides.patientsConnection) + bench::pageWrites(sides.configConnection);
}

// The server makes nothing durable for a transaction that wrote nothing, so a bare
// commit costs next to nothing. The cheapest commit that does commit follows the
// write of one row: the record's own patient row, and one appointment row per table,
// by primary key, to the value it already has.
class RowTouches {
public:
    explicit RowTouches(renumbering::PracticeDatabases& sides)
        : patient_(sides.patientsConnection, sides.patientsTransaction) {
        patient_.setNamedParameters(false);
        patient_.setText("update ANAGRAFICA set BADGE = BADGE where CODICE_CLIENTE = ?");
        for (const std::string& table : sides.agendaTables.names()) {
            auto touch =
                std::make_unique<db::SqlStatement>(sides.configConnection, sides.configTransaction);
            touch->setNamedParameters(false);
            touch->setText("update " + table + " set BADGE = BADGE where ID = ?");
            appointments_.push_back(std::move(touch));
        }
    }
    void patient(std::size_t record) {
        patient_.setParameter(std::size_t{0}, db::SqlValue::text(Practice::patientKey(record)));
        patient_.execute();
    }
    void appointment(std::size_t table, std::size_t id) {
        appointments_[table]->setParameter(std::size_t{0}, db::SqlValue::text(std::to_string(id)));
        appointments_[table]->execute();
    }

private:
    db::SqlStatement patient_;
    std::vector<std::unique_ptr<db::SqlStatement>> appointments_;
};

// How many pages each commit over one connection wrote: the commonest count, less
// the row's own page, is what every commit adds to the pages it changed.
class CommitWrites {
public:
    explicit CommitWrites(db::Connection& connection)
        : connection_(connection), last_(bench::pageWrites(connection)) {}
    void committed() {
        const std::int64_t now = bench::pageWrites(connection_);
        ++commitsByWrites_[now - last_];
        last_ = now;
    }
    void add(const CommitWrites& other) {
        for (const auto& [writes, commits] : other.commitsByWrites_) {
            commitsByWrites_[writes] += commits;
        }
    }
    // The commonest count of pages and how many commits wrote it; {0, 0} for none.
    std::pair<std::int64_t, std::size_t> commonest() const {
        const auto found =
            std::max_element(commitsByWrites_.begin(), commitsByWrites_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (found == commitsByWrites_.end()) {
            return {0, 0};
        }
        return *found;
    }

private:
    db::Connection& connection_;
    std::int64_t last_;
    std::map<std::int64_t, std::size_t> commitsByWrites_;
};

// What the run variant leaves for the figures that compare it with the floor.
struct RunResult {
    double seconds = 0;
    // The records' own phases: posting the patients and updating their appointments.
    double recordSeconds = 0;
    std::int64_t pageWrites = 0;
    bool correct = false;
    // The device's mean sync write while it ran, in ms.
    double deviceMs = 0;
    std::vector<bench::TimedInteraction::RecordWrites> recordWrites;
    // Every record of the practice, done or not.
    std::vector<bench::RecordPages> recordPages;
};

// Per page write, in ms: the floor, the engine's median commit, the old probe's mean;
// 0 for one not measured.
struct PageWriteTimes {
    double floorMs = 0;
    double engineMedianMs = 0;
    double randomProbeMs = 0;
};

struct FloorResult {
    double seconds = 0;
    // The page writes of a commit that changed one row, less that row's page.
    std::size_t fixedPerCommit = 0;
};

class Bench {
public:
    explicit Bench(const Options& options) : practice_(Practice::make(options)) {}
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

    std::vector<double> deviceSyncWrites(bench::DeviceSyncWrites& device, const std::string& when,
                                         std::size_t writes);
    std::vector<bench::RecordPages> recordPages(const fs::path& configFile);
    void snapshotFigures(const renumbering::AppointmentOwnership& ownership, std::size_t heapBytes);
    void check();
    bool checkCorrect(const renumbering::RunCheck& result) const;
    // The administrator's check on a fresh copy, timed, and whether its counts are the
    // program's; after check().
    bool checkInSql(double checkSeconds);
    // The set-based SQL on a fresh copy, timed, its end state against the run's; true
    // when they hold the same rows.
    bool setBasedSql(double runSeconds);
    RunResult run(bench::DeviceSyncWrites& device, std::vector<double>& deviceTimes);
    // The run's times from its window: each phase of a record, and before and after
    // the records.
    void recordFigures(const bench::TimedInteraction& window, RunResult& result);
    // The device before, during (between records, left out of the run's time) and
    // after the run; deviceMs is its mean write during the run.
    RunResult runBesideTheDevice(double& deviceMs);
    double straightforward(std::size_t& wrongRows);
    // The check, the run and its undo by the program itself, each in its own process,
    // on a fresh copy; true when all three end well and leave the codes right.
    bool programProcesses();
    FloorResult commitFloor(bool withWrites);
    // Returns the least page writes of the records done.
    std::int64_t floorFigures(const RunResult& run, std::size_t fixedPerCommit, double deviceMs,
                              double floorMs);
    // The time of `leastWrites` page writes at each of `times`, against `seconds`.
    void floorRatios(const std::string& prefix, double seconds, std::int64_t leastWrites,
                     const PageWriteTimes& times);
    // One batch of the engine's page writes, kept for the floor.
    void sampleEngineBatch();
    // `batches` batches now, with their figures.
    void sampleEngine(const std::string& when, std::size_t batches);
    // The fastest batch's time per page the engine wrote, in ms; 0 for none.
    double enginePageWriteFloorMs();
    // The rows and patients whose code is not as after a run of the first `done`
    // records (0: as before any run).
    std::size_t wrongAppointmentRows(const fs::path& configFile, std::size_t done);
    std::size_t wrongPatientCodes(const fs::path& patientsFile, std::size_t done);
    // The run, or the undo of `undo`, on the open pair, timed; its report.
    std::optional<fs::path> timedExecute(const std::string& variant,
                                         renumbering::PracticeDatabases& sides,
                                         const fs::path& listFolder,
                                         bench::TimedInteraction& window,
                                         const renumbering::UndoData* undoData, RunResult& result);
    // The completion of the run stopped after its records, on the same copy.
    void resumedRun(const std::pair<fs::path, fs::path>& copy, const fs::path& listFolder);
    // The undo of the run just made, on the same copy, the device sampled as in the run.
    RunResult undo(const std::pair<fs::path, fs::path>& copy, const fs::path& listFolder,
                   bench::DeviceSyncWrites& device);
    // The device's writes sampled between the window's records.
    void sampleDevice(bench::TimedInteraction& window, bench::DeviceSyncWrites& device,
                      std::vector<double>& times);
    void writesFigures(const std::string& variant, renumbering::PracticeDatabases& sides,
                       std::int64_t before, double seconds);

    std::size_t records() const { return practice_.options.recordsRun(); }
    // The phase's peak, what the process held when it began, and what the phase added
    // to that per patient of the practice.
    void phaseMemoryFigures(const std::string& phase);
    // What the plan keeps per patient, structure by structure, from the heap bytes
    // that releasing each gives back; the plan is emptied.
    void planMemoryFigures(renumbering::RunPlan& plan);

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
    std::size_t pageSize_ = 0;
    int engineSyncFlag_ = -1;
    bench::PeakRss peakRss_;
    bool checkSqlMatches_ = false;
    // The undo file of a run through every record, and the undo of it.
    std::optional<fs::path> undoReport_;
    std::optional<RunResult> undo_;
    // The program's check, as the administrator's counts it.
    bench::DbaCheck programCheck_;
    // The pair as the run left it, before its undo.
    std::optional<std::pair<fs::path, fs::path>> runEnd_;
    // The engine's page writes, for the floor; made beside the run.
    std::unique_ptr<bench::EnginePageWrites> engine_;
    std::vector<bench::EnginePageWrites::Sample> engineSamples_;
    std::vector<double> engineBatchMs_;
    double engineMedianMsDuring_ = 0;
};

void Bench::recordFigures(const bench::TimedInteraction& window, RunResult& result) {
    const std::size_t done = window.records();
    const double meanPost = done > 1 ? window.patientSeconds() / double(done - 1) : 0;
    figure("run_records", std::to_string(done));
    figure("run_snapshot_seconds", std::max(0.0, window.firstRecordSeconds() - meanPost));
    figure("run_first_output_seconds", window.firstOutputSeconds());
    if (window.endSeconds() >= 0) {
        figure("run_last_record_to_end_seconds", window.endSeconds());
    }
    figure("run_patient_post_seconds", window.patientSeconds() + meanPost);
    figure("run_appointment_update_seconds", window.appointmentSeconds());
    result.recordSeconds = window.patientSeconds() + meanPost + window.appointmentSeconds();
    result.recordWrites = window.recordWrites();
}

void Bench::phaseMemoryFigures(const std::string& phase) {
    const double peak = peakRss_.phaseMb();
    const double start = peakRss_.phaseStartMb();
    figure(phase + "_peak_rss_mb", peak);
    figure(phase + "_start_rss_mb", start);
    figure(phase + "_bytes_per_patient", std::max(0.0, peak - start) * 1048576.0 /
                                             static_cast<double>(practice_.options.patients));
}

void Bench::planMemoryFigures(renumbering::RunPlan& plan) {
    const auto patients = static_cast<double>(practice_.options.patients);
    double total = 0;
    auto released = [&](const std::string& name, auto release) {
        const std::size_t before = bench::heapBytesInUse();
        release();
        const std::size_t after = bench::heapBytesInUse();
        const double perPatient =
            before > after ? static_cast<double>(before - after) / patients : 0.0;
        total += perPatient;
        figure("plan_bytes_per_patient_" + name, perPatient);
    };
    // The steps first: they point into the others.
    released("steps", [&] { plan.steps = {}; });
    released("current_codes", [&] { plan.current = {}; });
    released("journal_patients", [&] { plan.journal.patients = {}; });
    released("snapshot", [&] { plan.ownership.reset(); });
    figure("plan_bytes_per_patient", total);
}

void Bench::writesFigures(const std::string& variant, renumbering::PracticeDatabases& sides,
                          std::int64_t before, double seconds) {
    const std::int64_t writes = pageWrites(sides) - before;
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
    testing_support::createDatabase(configMaster_, practice_.configDdl(), 3);
    // Filled without forced writes, which would only slow the filling down; the
    // mode to measure is set afterwards.
    testing_support::setForcedWrites(patientsMaster_, false);
    testing_support::setForcedWrites(configMaster_, false);
    practice_.fillPatients(patientsMaster_);
    practice_.fillAppointments(configMaster_);
    testing_support::setForcedWrites(patientsMaster_, options.forcedWrites);
    testing_support::setForcedWrites(configMaster_, options.forcedWrites);
    figure("setup_seconds", secondsSince(start));
    figure("patients_db_mb", static_cast<double>(fs::file_size(patientsMaster_)) / 1048576.0);
    figure("config_db_mb", static_cast<double>(fs::file_size(configMaster_)) / 1048576.0);

    // How the engine writes: the page size, and the flag it opens the file with.
    const auto attachment = testing_support::makeConnection(configMaster_.string(), 3);
    attachment->setConnected(true);
    pageSize_ = static_cast<std::size_t>(bench::databaseInfo(*attachment, isc_info_page_size));
    engineSyncFlag_ = bench::syncFlagOfOpenFile(configMaster_);
    attachment->setConnected(false);
    figure("page_size", std::to_string(pageSize_));
    figure("engine_sync_flag", bench::syncFlagName(engineSyncFlag_));
}

std::pair<fs::path, fs::path> Bench::freshCopy(const std::string& variant) {
    const fs::path patients = folder_ / ("Pazienti-" + variant + ".fdb");
    const fs::path config = folder_ / ("Agenda-" + variant + ".fdb");
    fs::copy_file(patientsMaster_, patients, fs::copy_options::overwrite_existing);
    fs::copy_file(configMaster_, config, fs::copy_options::overwrite_existing);
    // Written out before the phase that uses them, so that no phase pays for the
    // system writing back the copies made before it.
    ::sync();
    return {patients, config};
}

void Bench::discard(const std::pair<fs::path, fs::path>& copy) {
    if (!practice_.options.keep) {
        fs::remove(copy.first);
        fs::remove(copy.second);
    }
}

std::vector<double> Bench::deviceSyncWrites(bench::DeviceSyncWrites& device,
                                            const std::string& when, std::size_t writes) {
    std::vector<double> times = device.sample(writes);
    const bench::SyncWriteFigures figures = bench::summarize(times);
    figure("device_sync_write_ms_" + when, figures.meanMs);
    figure("device_sync_write_median_ms_" + when, figures.medianMs);
    return times;
}

// The run's snapshot (every row's record key) as the heap holds it: per patient, and
// per code and table beside the keys themselves, which no layout can spare.
void Bench::snapshotFigures(const renumbering::AppointmentOwnership& ownership,
                            std::size_t heapBytes) {
    std::size_t codes = 0;
    std::size_t keyBytes = 0;
    for (const auto& [table, rows] : ownership.tables()) {
        codes += rows.keysByCode.size();
        for (const auto& [code, keys] : rows.keysByCode) {
            keyBytes += keys.size();
        }
    }
    figure("run_snapshot_bytes_per_patient",
           static_cast<double>(heapBytes) / static_cast<double>(practice_.options.patients));
    if (codes > 0) {
        figure("run_snapshot_bytes_per_code_and_table",
               static_cast<double>(heapBytes - std::min(heapBytes, keyBytes)) /
                   static_cast<double>(codes));
    }
}

std::vector<bench::RecordPages> Bench::recordPages(const fs::path& configFile) {
    // The same snapshot as the run's own: the keys stay the same across attachments.
    const auto attachment = testing_support::makeConnection(configFile.string(), 3);
    db::Connection& connection = *attachment;
    connection.setConnected(true);
    db::Transaction transaction(connection);
    transaction.start();
    std::vector<std::string> tables;
    for (std::size_t t = 0; t < practice_.options.tables; ++t) {
        tables.push_back(practice_.tableName(t));
    }
    const std::size_t heapBefore = bench::heapBytesInUse();
    auto ownership = renumbering::AppointmentOwnership::take(connection, transaction, tables);
    snapshotFigures(ownership,
                    bench::heapBytesInUse() - std::min(heapBefore, bench::heapBytesInUse()));
    transaction.commit();
    connection.setConnected(false);
    return bench::recordPages(std::move(ownership), tables, practice_.oldCodes,
                              bench::recordNumbersPerPage(pageSize_));
}

void Bench::check() {
    std::cerr << "# check\n";
    const auto copy = freshCopy("check");
    const fs::path listFolder = folder_ / "check";
    fs::create_directory(listFolder);
    // As the command line's --check: both sides opened, the check, its text.
    peakRss_.startPhase();
    const double cpuStart = bench::processCpuSeconds();
    const Clock::time_point start = Clock::now();
    bool correct = false;
    double checkSeconds = 0;
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        renumbering::RunCheck result =
            renumbering::checkRun(sides.runComponents(listFolder / "journal"), true);
        static_cast<void>(renumbering::checkReportText(result));
        for (db::Transaction* transaction :
             {&sides.patientsTransaction, &sides.configTransaction}) {
            if (transaction->active()) {
                transaction->rollback();
            }
        }
        sides.close();
        checkSeconds = secondsSince(start);
        figure("check_seconds", checkSeconds);
        figure("check_cpu_seconds", bench::processCpuSeconds() - cpuStart);
        phaseMemoryFigures("check");
        correct = checkCorrect(result);
        figure("check_codes_changing", std::to_string(result.codesChanging));
        programCheck_ = {result.toRenumber, result.codesChanging, {}};
        for (const renumbering::TableCount& table : result.tables) {
            programCheck_.tables.push_back({table.rows, table.moving, table.orphaned});
        }
        planMemoryFigures(result.plan);
    }
    figure("check_correct", correct ? "yes" : "no");
    discard(copy);
    checkSqlMatches_ = checkInSql(checkSeconds);
}

bool Bench::checkInSql(double checkSeconds) {
    std::cerr << "# check in SQL\n";
    const auto copy = freshCopy("check_sql");
    std::vector<std::string> tables;
    for (std::size_t t = 0; t < practice_.options.tables; ++t) {
        tables.push_back(practice_.tableName(t));
    }
    const Clock::time_point start = Clock::now();
    const bench::DbaCheck sql = bench::dbaCheck(copy.first, copy.second, tables);
    const double seconds = secondsSince(start);
    figure("check_sql_seconds", seconds);
    figure("ratio_check_to_sql", checkSeconds / seconds);
    std::size_t moving = 0;
    std::size_t orphaned = 0;
    bool same = sql.patients == programCheck_.patients &&
                sql.codesChanging == programCheck_.codesChanging &&
                sql.tables.size() == programCheck_.tables.size();
    for (std::size_t t = 0; t < sql.tables.size(); ++t) {
        moving += sql.tables[t].moving;
        orphaned += sql.tables[t].orphaned;
        same = same && t < programCheck_.tables.size() &&
               sql.tables[t].rows == programCheck_.tables[t].rows &&
               sql.tables[t].moving == programCheck_.tables[t].moving &&
               sql.tables[t].orphaned == programCheck_.tables[t].orphaned;
    }
    figure("check_sql_patients", std::to_string(sql.patients));
    figure("check_sql_codes_changing", std::to_string(sql.codesChanging));
    figure("check_sql_rows_to_move", std::to_string(moving));
    figure("check_sql_orphaned_rows", std::to_string(orphaned));
    figure("check_sql_matches_check", same ? "yes" : "no");
    discard(copy);
    return same;
}

bool Bench::setBasedSql(double runSeconds) {
    std::cerr << "# set-based SQL\n";
    const auto copy = freshCopy("set_sql");
    std::vector<std::string> tables;
    for (std::size_t t = 0; t < practice_.options.tables; ++t) {
        tables.push_back(practice_.tableName(t));
    }
    const Clock::time_point start = Clock::now();
    bench::setBasedRenumbering(copy.first, copy.second, tables, records());
    const double seconds = secondsSince(start);
    figure("set_sql_seconds", seconds);
    figure("ratio_run_to_set_sql", runSeconds / seconds);
    std::cerr << "# comparing the set-based SQL's end state with the run's\n";
    std::size_t differing =
        bench::differingRows(copy.first, runEnd_->first, 1, "ANAGRAFICA", "CODICE_CLIENTE");
    for (const std::string& table : tables) {
        differing += bench::differingRows(copy.second, runEnd_->second, 3, table, "ID");
    }
    figure("set_sql_rows_differing_from_run", std::to_string(differing));
    figure("set_sql_matches_run", differing == 0 ? "yes" : "no");
    discard(copy);
    discard(*runEnd_);
    return differing == 0;
}

// Every row is counted, none is orphaned, and those of the patients whose new code
// differs from the old one move.
bool Bench::checkCorrect(const renumbering::RunCheck& result) const {
    const Options& options = practice_.options;
    if (!result.plan.refusals.empty() || result.toRenumber != options.patients ||
        result.tables.size() != options.tables) {
        return false;
    }
    for (std::size_t t = 0; t < options.tables; ++t) {
        const renumbering::TableCount& table = result.tables[t];
        std::size_t moving = 0;
        for (const std::uint32_t owner : practice_.rowOwners(t)) {
            moving += practice_.oldCodes[owner] != std::to_string(owner + 1) ? 1 : 0;
        }
        if (table.table != practice_.tableName(t) || table.rows != options.rows ||
            table.moving != moving || table.orphaned != 0 || !table.orphanedCodes.empty()) {
            return false;
        }
    }
    return true;
}

RunResult Bench::run(bench::DeviceSyncWrites& device, std::vector<double>& deviceTimes) {
    std::cerr << "# run\n";
    RunResult result;
    const auto copy = freshCopy("run");
    const fs::path listFolder = folder_ / "run";
    fs::create_directory(listFolder);
    result.recordPages = recordPages(copy.second);
    {
        const Clock::time_point openStart = Clock::now();
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        figure("run_open_seconds", secondsSince(openStart));
        figure("forced_writes_patients_db", bench::forcedWritesOf(sides.patientsConnection));
        figure("forced_writes_config_db", bench::forcedWritesOf(sides.configConnection));
        bench::TimedInteraction window(
            practice_.options.records, records(),
            [&sides] { return bench::pageWrites(sides.patientsConnection); },
            [&sides] { return bench::pageWrites(sides.configConnection); });
        sampleDevice(window, device, deviceTimes);
        const std::optional<fs::path> report =
            timedExecute("run", sides, listFolder, window, nullptr, result);
        recordFigures(window, result);
        sides.close();
        // Kept for the set-based SQL's comparison: the undo below changes it back.
        runEnd_ = {folder_ / "Pazienti-run-end.fdb", folder_ / "Agenda-run-end.fdb"};
        fs::copy_file(copy.first, runEnd_->first, fs::copy_options::overwrite_existing);
        fs::copy_file(copy.second, runEnd_->second, fs::copy_options::overwrite_existing);
        if (report && records() == practice_.options.patients) {
            undoReport_ = renumbering::undoDataFile(*report);
        }
    }
    std::cerr << "# checking the run's result\n";
    const std::size_t wrongRows = wrongAppointmentRows(copy.second, records());
    const std::size_t wrongPatients = wrongPatientCodes(copy.first, records());
    figure("run_wrong_rows", std::to_string(wrongRows));
    figure("run_wrong_patient_codes", std::to_string(wrongPatients));
    result.correct =
        wrongRows == 0 && wrongPatients == 0 && result.recordWrites.size() == records();
    if (practice_.options.resume) {
        resumedRun(copy, listFolder);
    }
    if (undoReport_) {
        undo_ = undo(copy, listFolder, device);
    }
    discard(copy);
    return result;
}

std::optional<fs::path> Bench::timedExecute(
    const std::string& variant, renumbering::PracticeDatabases& sides, const fs::path& listFolder,
    bench::TimedInteraction& window, const renumbering::UndoData* undoData, RunResult& result) {
    // The register's own after-post (its commit) stays; the moment it is done is
    // noted besides.
    const db::DataSet::Notification commit = sides.patientRegister.afterPost;
    sides.patientRegister.afterPost = [commit, &window](db::DataSet& sender) {
        commit(sender);
        window.patientPosted();
    };
    const renumbering::RunComponents components = sides.runComponents(listFolder / "journal");
    renumbering::RenumberingRun run =
        undoData != nullptr ? renumbering::RenumberingRun(components, window, *undoData)
                            : renumbering::RenumberingRun(components, window);
    // Only the run itself is timed: from the confirmation to the end message.
    const std::int64_t writesBefore = pageWrites(sides);
    // What the process holds already (the databases opened, the list) is in the
    // run's peak too; the high-water mark is set back to it.
    peakRss_.startPhase();
    const Clock::time_point start = Clock::now();
    run.execute();
    phaseMemoryFigures(variant);
    result.seconds = secondsSince(start) - window.pausedSeconds();
    result.pageWrites = pageWrites(sides) - writesBefore;
    figure(variant + "_journal_seconds", run.journalSeconds());
    writesFigures(variant, sides, writesBefore, result.seconds);
    return run.reportPath();
}

void Bench::resumedRun(const std::pair<fs::path, fs::path>& copy, const fs::path& listFolder) {
    std::cerr << "# resumed run\n";
    RunResult result;
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        bench::TimedInteraction window(
            0, practice_.options.patients,
            [&sides] { return bench::pageWrites(sides.patientsConnection); },
            [&sides] { return bench::pageWrites(sides.configConnection); });
        const std::optional<fs::path> report =
            timedExecute("resumed_run", sides, listFolder, window, nullptr, result);
        figure("resumed_run_seconds", result.seconds);
        figure("resumed_run_snapshot_seconds", window.firstRecordSeconds());
        if (window.endSeconds() >= 0) {
            figure("resumed_run_last_record_to_end_seconds", window.endSeconds());
        }
        sides.close();
        if (report) {
            undoReport_ = renumbering::undoDataFile(*report);
        }
    }
    std::cerr << "# checking the resumed run's result\n";
    const std::size_t wrongRows = wrongAppointmentRows(copy.second, practice_.options.patients);
    const std::size_t wrongPatients = wrongPatientCodes(copy.first, practice_.options.patients);
    figure("resumed_run_wrong_rows", std::to_string(wrongRows));
    figure("resumed_run_wrong_patient_codes", std::to_string(wrongPatients));
    figure("resumed_run_correct", wrongRows == 0 && wrongPatients == 0 ? "yes" : "no");
}

void Bench::sampleEngineBatch() {
    const std::vector<bench::EnginePageWrites::Sample> batch = engine_->sample(kEngineBatchCommits);
    engineSamples_.insert(engineSamples_.end(), batch.begin(), batch.end());
    if (const double ms = bench::msPerPage(batch); ms > 0) {
        engineBatchMs_.push_back(ms);
    }
}

void Bench::sampleEngine(const std::string& when, std::size_t batches) {
    const std::size_t first = engineSamples_.size();
    const std::size_t firstBatch = engineBatchMs_.size();
    for (std::size_t i = 0; i < batches; ++i) {
        sampleEngineBatch();
    }
    const bench::EngineWriteFigures figures =
        bench::summarize(std::vector<bench::EnginePageWrites::Sample>(
            engineSamples_.begin() + static_cast<std::ptrdiff_t>(first), engineSamples_.end()));
    figure("engine_page_write_fastest_ms_" + when, figures.fastestMsPerPage);
    figure("engine_page_write_median_ms_" + when, figures.medianMsPerPage);
    figure("engine_pages_per_commit_" + when, std::to_string(figures.pagesPerCommit));
    if (engineBatchMs_.size() > firstBatch) {
        figure("engine_page_write_fastest_batch_ms_" + when,
               *std::min_element(engineBatchMs_.begin() + static_cast<std::ptrdiff_t>(firstBatch),
                                 engineBatchMs_.end()));
    }
}

double Bench::enginePageWriteFloorMs() {
    const bench::EngineWriteFigures figures = bench::summarize(engineSamples_);
    figure("engine_page_write_commits", std::to_string(figures.commits));
    figure("engine_page_write_batches", std::to_string(engineBatchMs_.size()));
    figure("engine_page_write_median_ms", figures.medianMsPerPage);
    figure("engine_page_write_fastest_commit_ms", figures.fastestMsPerPage);
    if (engineBatchMs_.empty()) {
        return 0;
    }
    std::vector<double> batches = engineBatchMs_;
    std::sort(batches.begin(), batches.end());
    // How far the fastest batch stands from the others.
    figure("engine_page_write_batch_p10_ms", batches[batches.size() / 10]);
    figure("engine_page_write_batch_median_ms", batches[batches.size() / 2]);
    figure("engine_page_write_floor_ms", batches.front());
    return batches.front();
}

void Bench::sampleDevice(bench::TimedInteraction& window, bench::DeviceSyncWrites& device,
                         std::vector<double>& times) {
    window.pauseEvery(std::max<std::size_t>(records() / kDeviceSamples, 1),
                      [this, &device, &times] {
                          const std::vector<double> sample = device.sample(kDeviceSampleWrites);
                          times.insert(times.end(), sample.begin(), sample.end());
                          if (engine_) {
                              sampleEngineBatch();
                          }
                      });
}

RunResult Bench::undo(const std::pair<fs::path, fs::path>& copy, const fs::path& listFolder,
                      bench::DeviceSyncWrites& device) {
    std::cerr << "# undo\n";
    RunResult result;
    // The file is read, as a stream, before the undo's question.
    const Clock::time_point readStart = Clock::now();
    const renumbering::UndoData data =
        renumbering::readUndoData(*undoReport_, renumbering::UndoRowsKept::KeptOnly);
    figure("undo_file_read_seconds", secondsSince(readStart));
    figure("undo_file_mb", static_cast<double>(fs::file_size(*undoReport_)) / 1048576.0);
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        bench::TimedInteraction window(
            0, records(), [&sides] { return bench::pageWrites(sides.patientsConnection); },
            [&sides] { return bench::pageWrites(sides.configConnection); });
        // The device as it is during the undo, which the machine's load may make
        // slower or faster than during the run.
        std::vector<double> deviceTimes;
        sampleDevice(window, device, deviceTimes);
        timedExecute("undo", sides, listFolder, window, &data, result);
        if (window.endSeconds() >= 0) {
            figure("undo_last_record_to_end_seconds", window.endSeconds());
        }
        result.recordWrites = window.recordWrites();
        result.deviceMs = bench::summarize(deviceTimes).meanMs;
        figure("undo_device_sync_write_ms", result.deviceMs);
        sides.close();
    }
    std::cerr << "# checking the undo's result\n";
    // Every code as before the run.
    const std::size_t wrongRows = wrongAppointmentRows(copy.second, 0);
    const std::size_t wrongPatients = wrongPatientCodes(copy.first, 0);
    figure("undo_wrong_rows", std::to_string(wrongRows));
    figure("undo_wrong_patient_codes", std::to_string(wrongPatients));
    result.correct = wrongRows == 0 && wrongPatients == 0;
    return result;
}

bool Bench::programProcesses() {
    std::cerr << "# the program in its own process\n";
    const auto copy = freshCopy("program");
    const fs::path home = folder_ / "program";
    fs::create_directories(home / "data");
    fs::create_directories(home / "config");
    const std::vector<std::string> environment = {"XDG_DATA_HOME=" + (home / "data").string(),
                                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                  "QT_QPA_PLATFORM=offscreen"};
    const std::vector<std::string> databases = {"--patients", copy.first.string(), "--config",
                                                copy.second.string()};
    auto program = [&](const std::string& phase, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), databases.begin(), databases.end());
        // The kernel counts in the child's high-water mark what this process holds
        // when it starts the child (the image before exec is this one's), so the mark
        // is set back to that first, and that is printed beside it: a peak above it is
        // the program's own.
        peakRss_.startPhase();
        const double spawnMb = peakRss_.phaseStartMb();
        const bench::ProgramProcess ran =
            bench::runProgram(PROJECT1_PROGRAM, arguments, environment, home / (phase + ".out"));
        figure("program_" + phase + "_seconds", ran.seconds);
        figure("program_" + phase + "_peak_rss_mb", ran.peakRssMb);
        figure("program_" + phase + "_started_from_rss_mb", spawnMb);
        figure("program_" + phase + "_peak_is_its_own", ran.peakRssMb > spawnMb ? "yes" : "no");
        figure("program_" + phase + "_exit_status", std::to_string(ran.exitCode));
        return ran.exitCode == 0;
    };
    bool correct = program("check", {"--check"});
    correct = program("run", {"--yes"}) && correct;
    correct = correct && wrongAppointmentRows(copy.second, records()) == 0 &&
              wrongPatientCodes(copy.first, records()) == 0;
    // A run that failed before its report leaves no folder: nothing to undo then.
    std::optional<fs::path> report;
    const fs::path reports = home / "data" / "Project1";
    for (const fs::directory_entry& entry :
         fs::exists(reports) ? fs::directory_iterator(reports) : fs::directory_iterator()) {
        if (entry.path().extension() == ".csv") {
            report = entry.path();
        }
    }
    correct = report && program("undo", {"--undo", report->string(), "--yes"}) && correct;
    correct = correct && wrongAppointmentRows(copy.second, 0) == 0 &&
              wrongPatientCodes(copy.first, 0) == 0;
    figure("program_correct", correct ? "yes" : "no");
    discard(copy);
    return correct;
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
        const std::int64_t writesBefore = pageWrites(sides);
        const Clock::time_point start = Clock::now();
        db::DataSet& patients = sides.patientRegister;
        patients.first();
        command_line::ProgressMeter meter(std::cerr, false);
        std::size_t counter = 0;
        while (!patients.eof() && counter < records()) {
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
            meter.update(counter, records());
            patients.next();
        }
        seconds = secondsSince(start);
        writesFigures("straightforward", sides, writesBefore, seconds);
        updates.clear();
        sides.close();
    }
    wrongRows = wrongAppointmentRows(copy.second, records());
    discard(copy);
    return seconds;
}

FloorResult Bench::commitFloor(bool withWrites) {
    const std::string variant = withWrites ? "commit_floor" : "commit_floor_empty";
    std::cerr << "# " << variant << "\n";
    const auto copy = freshCopy(variant);
    const fs::path listFolder = folder_ / variant;
    fs::create_directory(listFolder);
    FloorResult result;
    {
        renumbering::PracticeDatabases sides;
        openSides(sides, copy, listFolder);
        const std::size_t tables = sides.agendaTables.names().size();
        RowTouches touches(sides);
        CommitWrites patientsCommits(sides.patientsConnection);
        CommitWrites configCommits(sides.configConnection);
        const std::size_t rows = practice_.options.rows;
        const std::int64_t writesBefore = pageWrites(sides);
        const Clock::time_point start = Clock::now();
        for (std::size_t record = 0; record < records(); ++record) {
            if (withWrites) {
                touches.patient(record);
            }
            sides.patientsTransaction.commitRetaining();
            patientsCommits.committed();
            for (std::size_t t = 0; t < tables; ++t) {
                if (withWrites) {
                    // Spread over the table, as a record's rows are.
                    touches.appointment(t, (record * 7919 + t * 104729) % rows + 1);
                }
                sides.configTransaction.commitRetaining();
                configCommits.committed();
            }
        }
        result.seconds = secondsSince(start);
        writesFigures(variant, sides, writesBefore, result.seconds);
        patientsCommits.add(configCommits);
        const auto [writes, commits] = patientsCommits.commonest();
        if (withWrites && writes > 0) {
            result.fixedPerCommit = static_cast<std::size_t>(writes - 1);
            figure(variant + "_commits_at_commonest_writes",
                   std::to_string(commits) + " of " + std::to_string(records() * (1 + tables)));
        }
        sides.close();
    }
    discard(copy);
    return result;
}

std::int64_t Bench::floorFigures(const RunResult& run, std::size_t fixedPerCommit, double deviceMs,
                                 double floorMs) {
    figure("commit_fixed_page_writes", std::to_string(fixedPerCommit));
    std::int64_t floorDone = 0;
    std::int64_t floorAll = 0;
    std::int64_t extraPatients = 0;
    std::int64_t extraConfig = 0;
    std::int64_t writesDone = 0;
    std::size_t aboveFloor = 0;
    std::vector<double> msPerWrite;
    for (std::size_t i = 0; i < run.recordPages.size(); ++i) {
        const bench::RecordFloor floor = bench::recordFloor(run.recordPages[i], fixedPerCommit);
        const auto least = static_cast<std::int64_t>(floor.patientsDb + floor.configDb);
        floorAll += least;
        if (i >= run.recordWrites.size()) {
            continue;
        }
        const bench::TimedInteraction::RecordWrites& writes = run.recordWrites[i];
        floorDone += least;
        writesDone += writes.patientsDb + writes.configDb;
        extraPatients += writes.patientsDb - static_cast<std::int64_t>(floor.patientsDb);
        extraConfig += writes.configDb - static_cast<std::int64_t>(floor.configDb);
        aboveFloor += writes.patientsDb + writes.configDb > least ? 1 : 0;
        if (i > 0 && writes.patientsDb + writes.configDb > 0) {
            msPerWrite.push_back(writes.seconds * 1000.0 /
                                 static_cast<double>(writes.patientsDb + writes.configDb));
        }
    }
    figure("run_min_page_writes", std::to_string(floorDone));
    figure("run_extra_page_writes_patients_db", std::to_string(extraPatients));
    figure("run_extra_page_writes_config_db", std::to_string(extraConfig));
    figure("run_records_above_floor", std::to_string(aboveFloor));
    if (floorDone == 0 || floorMs <= 0) {
        return floorDone;
    }
    const double floorSeconds = static_cast<double>(floorDone) * floorMs / 1000.0;
    figure("run_min_page_writes_seconds", floorSeconds);
    figure("ratio_page_writes_floor",
           static_cast<double>(run.pageWrites) / static_cast<double>(floorDone));
    if (writesDone > 0) {
        // The records' time per page they wrote, against the device's own.
        figure("run_records_ms_per_page_write",
               run.recordSeconds * 1000.0 / static_cast<double>(writesDone));
    }
    if (!msPerWrite.empty()) {
        // Robust against the machine's load spikes: the typical record.
        figure("run_record_ms_per_page_write_median", bench::summarize(msPerWrite).medianMs);
    }
    floorRatios("", run.seconds, floorDone, {floorMs, engineMedianMsDuring_, deviceMs});
    if (run.recordWrites.size() < run.recordPages.size()) {
        // The records left out would have taken as long per least page write as
        // the ones done; the snapshot and the journal are paid once either way (the
        // end report, one more read of the tables, is not in it).
        const double perPage = run.recordSeconds / static_cast<double>(floorDone);
        const double estimated = run.seconds + static_cast<double>(floorAll - floorDone) * perPage;
        figure("run_min_page_writes_all_records", std::to_string(floorAll));
        figure("run_seconds_estimated_all_records", estimated);
        figure("ratio_page_write_floor_estimated_all_records",
               estimated / (static_cast<double>(floorAll) * floorMs / 1000.0));
    }
    return floorDone;
}

void Bench::floorRatios(const std::string& prefix, double seconds, std::int64_t leastWrites,
                        const PageWriteTimes& times) {
    auto ratio = [&](double ms) {
        return seconds / (static_cast<double>(leastWrites) * ms / 1000.0);
    };
    const double floor = ratio(times.floorMs);
    figure(prefix + "ratio_page_write_floor", floor);
    // A floor that is beaten is no floor: said, not hidden.
    figure(prefix + "page_write_floor_holds", floor >= 1 ? "yes" : "no");
    if (floor < 1) {
        std::cerr << "# the floor is wrong: " << (prefix.empty() ? "the run" : prefix)
                  << " wrote its pages faster than the engine's fastest batch\n";
    }
    if (times.engineMedianMs > 0) {
        // Against the engine's typical commit meanwhile: no bound (it may be beaten by
        // a little), but how far from the engine's pace.
        figure(prefix + "ratio_page_write_engine_median", ratio(times.engineMedianMs));
    }
    if (times.randomProbeMs > 0) {
        // The old probe: one page at a random offset of a file opened O_DSYNC, at its
        // mean meanwhile. Dearer per page than the engine's own writes: no bound.
        figure(prefix + "ratio_random_sync_write_probe", ratio(times.randomProbeMs));
    }
}

std::size_t Bench::wrongAppointmentRows(const fs::path& configFile, std::size_t done) {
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
            if (select.value(1).asText() != practice_.codeAfter(owners[row], done)) {
                ++wrong;
            }
        }
        wrong += static_cast<std::size_t>(std::count(seen.begin(), seen.end(), false));
    }
    transaction.commit();
    connection.setConnected(false);
    return wrong;
}

std::size_t Bench::wrongPatientCodes(const fs::path& patientsFile, std::size_t done) {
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
        if (select.value(0).asText() != practice_.codeAfter(index - 1, done)) {
            ++wrong;
        }
    }
    transaction.commit();
    connection.setConnected(false);
    return wrong + (index == practice_.options.patients ? 0 : 1);
}

RunResult Bench::runBesideTheDevice(double& deviceMs) {
    // Beside the databases, as large as the configuration database, written as the
    // engine writes: O_DSYNC unless it was seen to use O_SYNC.
    std::cerr << "# device sync writes\n";
    bench::DeviceSyncWrites device(folder_ / "device-sync-write.bin", fs::file_size(configMaster_),
                                   pageSize_, engineSyncFlag_ == O_SYNC ? O_SYNC : O_DSYNC,
                                   practice_.options.seed);
    // Beside the databases, on the same file system: the engine's page writes.
    engine_ = std::make_unique<bench::EnginePageWrites>(folder_ / "engine-page-writes.fdb",
                                                        practice_.options.seed);
    sampleEngine("before", kEngineBatches);
    std::vector<double> deviceTimes = deviceSyncWrites(device, "before", kDeviceWrites);
    const std::size_t engineBefore = engineSamples_.size();
    const std::size_t engineBatchesBefore = engineBatchMs_.size();
    std::vector<double> during;
    RunResult result = run(device, during);
    const bench::EngineWriteFigures engineDuring =
        bench::summarize(std::vector<bench::EnginePageWrites::Sample>(
            engineSamples_.begin() + static_cast<std::ptrdiff_t>(engineBefore),
            engineSamples_.end()));
    figure("engine_page_write_fastest_ms_during", engineDuring.fastestMsPerPage);
    figure("engine_page_write_median_ms_during", engineDuring.medianMsPerPage);
    engineMedianMsDuring_ = engineDuring.medianMsPerPage;
    if (engineBatchMs_.size() > engineBatchesBefore) {
        figure("engine_page_write_fastest_batch_ms_during",
               *std::min_element(
                   engineBatchMs_.begin() + static_cast<std::ptrdiff_t>(engineBatchesBefore),
                   engineBatchMs_.end()));
    }
    sampleEngine("after", kEngineBatches);
    engine_.reset();
    const bench::SyncWriteFigures duringFigures = bench::summarize(during);
    figure("device_sync_write_ms_during", duringFigures.meanMs);
    figure("device_sync_write_median_ms_during", duringFigures.medianMs);
    deviceTimes.insert(deviceTimes.end(), during.begin(), during.end());
    const std::vector<double> after = deviceSyncWrites(device, "after", kDeviceWrites);
    deviceTimes.insert(deviceTimes.end(), after.begin(), after.end());
    const bench::SyncWriteFigures allFigures = bench::summarize(deviceTimes);
    figure("device_sync_write_ms_all", allFigures.meanMs);
    figure("device_sync_write_p90_ms_all", allFigures.p90Ms);
    deviceMs = duringFigures.meanMs;
    figure("device_sync_writes", std::to_string(duringFigures.writes));
    figure("device_sync_write_ms", deviceMs);
    return result;
}

int Bench::measure() {
    const Options& options = practice_.options;
    figure("patients", std::to_string(options.patients));
    figure("tables", std::to_string(options.tables));
    figure("rows", std::to_string(options.rows));
    figure("records", std::to_string(records()));
    figure("forced_writes", options.forcedWrites ? "on" : "off");
    setUp();
    figure("setup_peak_rss_mb", peakRss_.processMb());
    // First, while this process holds the least.
    const bool programCorrect = !options.programProcess || programProcesses();
    check();
    if (options.checkOnly) {
        figure("peak_rss_mb", peakRss_.processMb());
        return checkSqlMatches_ && programCorrect ? 0 : 1;
    }

    double deviceMs = 0;
    const RunResult run = runBesideTheDevice(deviceMs);
    figure("run_seconds", run.seconds);
    figure("run_correct", run.correct ? "yes" : "no");
    figure("patients_per_second", static_cast<double>(records()) / run.seconds);
    figure("seconds_per_patient", run.seconds / static_cast<double>(records()));

    const FloorResult empty = commitFloor(false);
    figure("commit_floor_empty_seconds", empty.seconds);
    const FloorResult floor = commitFloor(true);
    figure("commit_floor_seconds", floor.seconds);
    figure("commit_floor_commits", std::to_string(records() * (1 + options.tables)));
    figure("ratio_commit_floor", run.seconds / floor.seconds);
    if (undo_) {
        figure("undo_seconds", undo_->seconds);
        figure("undo_correct", undo_->correct ? "yes" : "no");
    }
    const double floorMs = enginePageWriteFloorMs();
    const std::int64_t leastWrites = floorFigures(run, floor.fixedPerCommit, deviceMs, floorMs);
    if (undo_ && leastWrites > 0 && floorMs > 0) {
        // The undo writes the same rows back: the same least page writes.
        floorRatios("undo_", undo_->seconds, leastWrites, {floorMs, 0, undo_->deviceMs});
    }

    const bool setSqlMatches = setBasedSql(run.seconds);

    if (!options.skipStraightforward) {
        std::size_t wrongRows = 0;
        const double straightSeconds = straightforward(wrongRows);
        figure("straightforward_seconds", straightSeconds);
        // The straightforward form renumbers rows again when a new code equals a
        // later patient's old code: this many rows end with another patient's code.
        figure("straightforward_wrong_rows", std::to_string(wrongRows));
        figure("ratio_straightforward", straightSeconds / run.seconds);
    }
    figure("peak_rss_mb", peakRss_.processMb());
    if (options.keep) {
        figure("kept_folder", folder_.string());
    }
    return run.correct && (!undo_ || undo_->correct) && checkSqlMatches_ && setSqlMatches &&
                   programCorrect
               ? 0
               : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Bench benchmark(bench::parseOptions(argc, argv));
        return benchmark.measure();
    } catch (const std::exception& error) {
        std::cerr << "renumber_bench: " << error.what() << "\n";
        return 3;
    }
}
