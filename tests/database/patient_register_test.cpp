/*
 * Runs the patient register against real databases, creating an ANAGRAFICA table to suit each
 * case. A test describes the table in a TableSpec, opens a Register on it, walks and edits the
 * rows, and then reads the table through a separate attachment, so that the result does not rest
 * on what the register itself reports. The central rule is that posting BADGE leaves the other
 * columns unchanged, bit for bit. Further tests cover the rows kept in memory, reading again after
 * a post, failed posts, vanished rows and missing columns. Changes by other clients must be
 * committed before the register or a check can see them.
 */
#include "database/patient_register.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/blob.h"
#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/hex_text.h"
#include "support/row_holder.h"
#include "support/temp_dir.h"

namespace {

using testing_support::makeConnection;
using testing_support::queryRows;
using testing_support::RowHolder;
using testing_support::TempDir;

// Written out here rather than taken from the code under test, so that the expected
// statements are built independently.
// clang-format off
const std::vector<std::string> kColumns = {
    "COGNOME", "NOME", "CODICE_CLIENTE", "INDIRIZZO", "CITTA", "CAP", "PROVINCIA", "NATO_A",
    "DATA_DI_NASCITA", "ETA", "CF", "TELEFONO", "INVIATO_DA", "DOTTORE", "SESSO", "COGNOMEF",
    "NOMEF", "INDIRIZZOF", "CITTAF", "CAPF", "PROVINCIAF", "PARENTELA", "NATO_AF",
    "DATA_DI_NASCITAF", "CFF", "IN_RICHIAMO", "MOTIVO_RICHIAMO", "MESE", "ANNO", "FREQUENZA",
    "VENUTO_RICHIAMO", "TELUFFICIO", "TELCELL", "FAX", "EMAIL", "PREZZIARIO", "GRAFICO", "CONIUGE",
    "PROFESSIONE", "TESSERASSN", "CONVENZIONATO", "COLPROTESI", "ALTRO", "FOTO", "SMS", "CONTO",
    "BADGE", "INTERESSI", "CAPOFAMIGLIA", "EVIDENZIA", "DATA_RICHIAMO", "NOTE_RICHIAMO", "CLI_FOR",
    "CASSA", "TIP_PAG", "INTRO_DATE", "FFLAG", "OLDCOD", "SUFFISSO", "AZIENDA", "GRUPP_FAM",
    "GRUPP_AZ", "INCURA", "DOC_TIPO", "DOC_DATA", "DOC_RIL", "DOC_NUM", "CODBRAXOLIN", "SESSOF",
    "CF_SOLVARA", "ESCLUSO_ELENCO", "PRIVACY",
};
// clang-format on

std::vector<std::string> splitLines(const std::string& text) {
    // The text after the last line feed is added even when empty, so a trailing line feed shows up
    // as one more, empty line: "a\n" gives "a" and "". The comparison of the statements therefore
    // notices it.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The error an action throws; none when it succeeds.
template <typename Action>
std::optional<db::DatabaseError> errorOf(Action action) {
    // The error is returned as a copy, so it can be examined after the handler has ended.
    // Exceptions of other types are not caught and fail the test.
    try {
        action();
    } catch (const db::DatabaseError& error) {
        return error;
    }
    return std::nullopt;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// How ANAGRAFICA is made for one test: the 72 columns, text unless said otherwise.
struct TableSpec {
    int dialect = 3;
    // Types by column name, which take the place of the defaults in anagraficaDdl().
    std::map<std::string, std::string> types;
    std::string omit;          // a listed column the table lacks
    std::string extraColumns;  // appended to the column list, with its leading comma
    std::string beforeTable;   // domains
    std::string afterTable;    // rows, triggers

    // The setters return the object itself so that calls can be chained. Calling one again
    // replaces what it set before, except type(), which adds a column and replaces only an earlier
    // type of that same column.
    TableSpec& inDialect(int value) {
        dialect = value;
        return *this;
    }
    TableSpec& type(const std::string& column, const std::string& value) {
        types[column] = value;
        return *this;
    }
    TableSpec& without(const std::string& column) {
        omit = column;
        return *this;
    }
    TableSpec& plusColumns(const std::string& sql) {
        extraColumns = sql;
        return *this;
    }
    TableSpec& before(const std::string& sql) {
        beforeTable = sql;
        return *this;
    }
    // Replaces the SQL that runs after the table is made; it does not append, so rows and triggers
    // have to be given in one text.
    TableSpec& then(const std::string& sql) {
        afterTable = sql;
        return *this;
    }
};

std::string anagraficaDdl(const TableSpec& spec) {
    // Keys and the customer or supplier mark are numbers because the select statement filters and
    // sorts on them. The types from the spec are laid over these, and columns in neither become
    // VARCHAR(40).
    std::map<std::string, std::string> types = {
        {"CODICE_CLIENTE", "INTEGER NOT NULL PRIMARY KEY"},
        {"CLI_FOR", "INTEGER"},
        {"BADGE", "VARCHAR(20)"},
    };
    for (const auto& [column, type] : spec.types) {
        types[column] = type;
    }
    std::string ddl = spec.beforeTable + "\ncreate table ANAGRAFICA (";
    // A flag rather than the index decides about the comma, because the first listed column may be
    // the one left out.
    bool firstColumn = true;
    for (const std::string& column : kColumns) {
        if (column == spec.omit) {
            continue;
        }
        const auto type = types.find(column);
        ddl += (firstColumn ? "\n  " : ",\n  ") + column + " " +
               (type == types.end() ? "VARCHAR(40)" : type->second);
        firstColumn = false;
    }
    return ddl + spec.extraColumns + ");\n" + spec.afterTable;
}

// A blob column's id as a parameter value.
db::SqlValue blobValue(const ISC_QUAD& id) {
    db::SqlValue value;
    value.type = SQL_BLOB;
    value.length = sizeof id;
    value.isNull = false;
    // A blob parameter carries the id's raw bytes, not the content. The content has to be written
    // first, in the transaction that uses the id.
    value.bytes.assign(reinterpret_cast<const char*>(&id), sizeof id);
    return value;
}

// An attachment and transaction of their own, as another client of the database.
class OtherClient {
public:
    // The transaction is built on the connection but started only after connecting, since a start
    // needs an attached database.
    explicit OtherClient(const std::string& database)
        : connection_(makeConnection(database)), transaction_(*connection_) {
        connection_->setConnected(true);
        transaction_.start();
    }
    // Makes a new statement for each call. Parameter names are given without the colon they have
    // in the SQL. The change stays invisible to other transactions until commit().
    void execute(const std::string& sql,
                 const std::vector<std::pair<std::string, db::SqlValue>>& parameters = {}) {
        db::SqlStatement statement(*connection_, transaction_);
        statement.setText(sql);
        for (const auto& [name, value] : parameters) {
            statement.setParameter(name, value);
        }
        statement.execute();
    }
    // Writes in this object's transaction, so the id can be used by an execute() that follows
    // before the commit.
    ISC_QUAD writeBlob(const std::string& bytes) {
        return db::writeBlob(*connection_, transaction_, bytes);
    }
    void commit() { transaction_.commit(); }
    void rollback() { transaction_.rollback(); }

private:
    // Declared before the transaction, which is built from it and is destroyed first.
    std::unique_ptr<db::Connection> connection_;
    db::Transaction transaction_;
};

// One column value as read, with a blob's content in place of its id: writing a row
// back gives its blobs new ids, but must keep their content.
struct Cell {
    db::SqlValue value;
    std::string blob;
    // Compares type, scale, length and null flag along with the bytes, so a change in how a value
    // is described is noticed as well as a change in its content.
    friend bool operator==(const Cell&, const Cell&) = default;
};

// GoogleTest finds this function by its name and uses it for failure messages. Content is cut at
// 48 bytes; otherwise a differing photo would print 100 KiB in hex.
void PrintTo(const Cell& cell, std::ostream* out) {
    auto hex = [](const std::string& bytes) {
        const std::string text = testing_support::hexOf(std::string_view(bytes).substr(0, 48));
        return bytes.size() > 48 ? text + "..." : text;
    };
    *out << "{type " << cell.value.type << ", scale " << cell.value.scale << ", subType "
         << cell.value.subType << ", length " << cell.value.length
         << (cell.value.isNull ? ", NULL" : "") << ", bytes " << hex(cell.value.bytes);
    if (cell.value.isBlob()) {
        *out << ", blob of " << cell.blob.size() << " bytes " << hex(cell.blob);
    }
    *out << "}";
}

Cell cellOf(db::SqlValue value, const std::function<std::string(const ISC_QUAD&)>& readBlob) {
    Cell cell{std::move(value), {}};
    // A NULL blob has no content to read. For the others the id is cleared once the content is
    // fetched, because a rewritten row gets new ids and would otherwise never compare equal.
    if (cell.value.isBlob() && !cell.value.isNull) {
        cell.blob = readBlob(cell.value.blobId());
        cell.value.bytes.clear();
    }
    return cell;
}

// The cells of a row stand in the order of the column names, so one index serves both.
struct Snapshot {
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;

    size_t column(const std::string& name) const {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == name) {
                return i;
            }
        }
        // A missing name is recorded as a failure, and index 0 is returned so that the caller can
        // go on.
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// Every row of ANAGRAFICA exactly as the client library gives it, read through an
// attachment of its own in the database's own dialect.
Snapshot readAnagrafica(const std::string& database) {
    auto connection = makeConnection(database, 3);
    connection->setConnected(true);
    db::Transaction transaction(*connection);
    transaction.start();
    db::SqlStatement statement(*connection, transaction);
    // Sorted by key, so that the rows of two snapshots taken at different times can be compared by
    // position.
    statement.setText("select * from ANAGRAFICA order by CODICE_CLIENTE");
    statement.execute();
    Snapshot snapshot;
    for (const db::ColumnInfo& column : statement.columns()) {
        snapshot.columns.push_back(column.name);
    }
    while (statement.fetch()) {
        std::vector<Cell> row;
        for (size_t i = 0; i < statement.columns().size(); ++i) {
            // Blobs are read while the statement stands on their row and the transaction is still
            // open, since an id alone is of no use later.
            row.push_back(cellOf(statement.value(i),
                                 [&](const ISC_QUAD& id) { return statement.readBlob(id); }));
        }
        snapshot.rows.push_back(std::move(row));
    }
    return snapshot;
}

// The register as the program sets it up: a connection asking for dialect 1, and an
// after-post handler that commits with retaining.
struct Register {
    explicit Register(const std::string& database)
        : connection(makeConnection(database, 1)),
          transaction(*connection),
          dataSet("IBDataSet1", *connection, transaction) {
        // The statements must be in place before a test opens the data set.
        db::configurePatientRegister(dataSet);
        // Commits with retaining, which makes the change visible to others but keeps the
        // transaction and its open cursor, so a walk can go on after each post. The handler holds
        // a pointer to this object, which therefore must stay where it is.
        dataSet.afterPost = [this](db::DataSet&) {
            ++posts;
            transaction.commitRetaining();
        };
    }

    // Goes through the full cycle of edit, change and post on the current row. A successful call
    // raises posts by one; a failing post throws before the handler has counted it.
    void setBadge(const std::string& text) {
        dataSet.edit();
        dataSet.setFieldText("BADGE", text);
        dataSet.post();
    }
    std::string text(const std::string& field) const { return dataSet.fieldAsText(field); }

    // The order of these three members matters: the transaction uses the connection and the data
    // set uses both, so they are built in this order and destroyed in reverse.
    std::unique_ptr<db::Connection> connection;
    db::Transaction transaction;
    db::DataSet dataSet;
    int posts = 0;
};

class PatientRegisterTest : public ::testing::Test {
protected:
    // The name becomes the file's name, so a test that makes several databases must give each its
    // own.
    std::string createAnagrafica(const std::string& name, const TableSpec& spec) {
        return testing_support::createDatabase(dir_.file(name + ".fdb"), anagraficaDdl(spec),
                                               spec.dialect)
            .string();
    }

    // GoogleTest makes a new fixture for each test, so the names of one test cannot collide with
    // those of another.
    TempDir dir_;
};

TEST_F(PatientRegisterTest, StatementsAreTheSeventyTwoColumnsLineByLine) {
    ASSERT_EQ(kColumns.size(), 72u);
    EXPECT_EQ(db::anagraficaColumns(), kColumns);

    // The expected text is built line by line from the column list, blanks at line ends included,
    // as in "Select " and "from ANAGRAFICA ". A change of layout in the statements therefore fails
    // here even if the SQL means the same.
    std::vector<std::string> modify = {"update ANAGRAFICA", "set"};
    std::vector<std::string> refresh = {"Select "};
    std::string names;
    std::string parameters;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        // The last column takes no comma, in the lists of one column per line as well as in the
        // two one-line lists of the insert.
        const std::string comma = i + 1 < kColumns.size() ? "," : "";
        modify.push_back("  " + kColumns[i] + " = :" + kColumns[i] + comma);
        refresh.push_back("  " + kColumns[i] + comma);
        names += kColumns[i] + (comma.empty() ? "" : ", ");
        parameters += ":" + kColumns[i] + (comma.empty() ? "" : ", ");
    }
    modify.insert(modify.end(), {"where", "  CODICE_CLIENTE = :OLD_CODICE_CLIENTE"});
    refresh.insert(refresh.end(),
                   {"from ANAGRAFICA ", "where", "  CODICE_CLIENTE = :CODICE_CLIENTE"});
    const std::vector<std::string> insert = {"insert into ANAGRAFICA", "  (" + names + ")",
                                             "values", "  (" + parameters + ")"};
    const std::vector<std::string> remove = {"delete from ANAGRAFICA", "where",
                                             "  CODICE_CLIENTE = :OLD_CODICE_CLIENTE"};
    const std::vector<std::string> select = {
        "select * from ANAGRAFICA where CLI_FOR = 0 order by CODICE_CLIENTE"};

    EXPECT_EQ(splitLines(db::patientModifySql()), modify);
    EXPECT_EQ(splitLines(db::patientRefreshSql()), refresh);
    EXPECT_EQ(splitLines(db::patientInsertSql()), insert);
    EXPECT_EQ(splitLines(db::patientDeleteSql()), remove);
    EXPECT_EQ(splitLines(db::patientSelectSql()), select);
    // Two lines before the 72 columns and two after them; the refresh statement has one before and
    // three after.
    EXPECT_EQ(modify.size(), 72u + 4u);
    EXPECT_EQ(refresh.size(), 72u + 4u);

    // This connection is not opened. Configuring the data set and finding parameter names work on
    // the text alone, without a server.
    db::Connection connection(1);
    db::Transaction transaction(connection);
    db::DataSet dataSet("IBDataSet1", connection, transaction);
    db::configurePatientRegister(dataSet);
    EXPECT_EQ(dataSet.selectSql(), db::patientSelectSql());
    EXPECT_EQ(dataSet.modifySql(), db::patientModifySql());
    EXPECT_EQ(dataSet.insertSql(), db::patientInsertSql());
    EXPECT_EQ(dataSet.deleteSql(), db::patientDeleteSql());
    EXPECT_EQ(dataSet.refreshSql(), db::patientRefreshSql());

    // The modify statement sets every column from its own parameter and finds the row
    // by its old key: 73 parameters.
    db::SqlStatement statement(connection, transaction);
    statement.setText(db::patientModifySql());
    // The names are expected in the order they appear in the statement. The old key has a name of
    // its own, so that a changed key can be written while the row is still found by the previous
    // one.
    std::vector<std::string> expectedParameters = kColumns;
    expectedParameters.emplace_back("OLD_CODICE_CLIENTE");
    EXPECT_EQ(statement.parameterNames(), expectedParameters);
}

// A column type with a value of everyday size and one at its limits.
struct TypeCase {
    // The values are SQL literals, placed into the insert statements as they stand, quotes
    // included.
    std::string type;
    std::string usual;
    std::string extreme;
    // Given to one column only: a second would pass the row size limit of 64 KiB.
    bool oneColumn = false;
};

// Rows added to both tables: text whose bytes differ from the way the client pads
// it (UTF8 reaches the client padded with blanks to four bytes a character, OCTETS
// with zero bytes), collations, and the longest CHAR, longer than any VARCHAR.
const std::string kUtf8Blanks = "'\xC3\xA8\xC3\xA0  '";
// Holds characters of four, three, two and one bytes, followed by blanks that belong to the value.
const std::string kUtf8Wide = "'\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA8z  '";
const std::vector<TypeCase> kTextEdgeTypes = {
    {"CHAR(8) CHARACTER SET UTF8", kUtf8Blanks, kUtf8Wide},
    {"VARCHAR(12) CHARACTER SET WIN1252 COLLATE PXW_INTL", "'Citt\xE0 '", "'\xC0\xE8 A  '"},
    {"CHAR(6) CHARACTER SET UTF8 COLLATE UNICODE_CI_AI", kUtf8Blanks, "'\xC3\x80 a'"},
    {"CHAR(8) CHARACTER SET OCTETS", "x'DEADBEEF'", "x'00FF002020202020'"},
    {"VARCHAR(12) CHARACTER SET OCTETS", "x'00'", "x'20FF00'"},
    {"CHAR(32767) CHARACTER SET NONE", "'short'", "rpad('a', 32767, 'b')", true},
};

// The limits are those of the stored integer, not of the declared digits: -922337203685477.5808 is
// the smallest 64-bit number with four decimals, and 3276.7 is 32767 with one, although the type
// declares only four digits. The texts include zero bytes, bytes above 7F, an empty text and
// blanks at either end.
const std::vector<TypeCase> kDialect3Types = {
    {"SMALLINT", "-12", "-32768"},
    {"INTEGER", "123456", "2147483647"},
    {"BIGINT", "-1234567890123", "-9223372036854775808"},
    {"NUMERIC(15,2)", "12345.67", "-9999999999999.99"},
    {"NUMERIC(18,4)", "12345678901234.5678", "-922337203685477.5808"},
    {"DECIMAL(9,3)", "-123456.789", "2147483.647"},
    {"NUMERIC(4,1)", "-12.3", "3276.7"},
    {"FLOAT", "3.14159", "-3.4e38"},
    {"DOUBLE PRECISION", "2.718281828459045", "-1.7976931348623157e308"},
    {"DATE", "'1975-03-21'", "'0001-01-01'"},
    {"TIME", "'08:30:15.1234'", "'23:59:59.9999'"},
    {"TIMESTAMP", "'2021-12-31 23:59:59.9999'", "'9999-12-31 00:00:00.0001'"},
    {"CHAR(8) CHARACTER SET NONE", "'ab  '", "x'00FF278081'"},
    {"VARCHAR(12) CHARACTER SET NONE", "x'0001027F80FE'", "'  blanks  '"},
    {"CHAR(8) CHARACTER SET WIN1252", "'\xE8\xE0\xF9'", "'\x80\x9F\xFF  '"},
    {"VARCHAR(12) CHARACTER SET WIN1252", "'Citt\xE0 \xE8'", "''"},
    {"BLOB SUB_TYPE TEXT CHARACTER SET WIN1252", "'nota \xE8\xE0\xF9'", "''"},
    {"BLOB SUB_TYPE TEXT CHARACTER SET NONE", "'riga\r\nriga'", "x'00FF'"},
    {"BLOB SUB_TYPE BINARY", "x'00FF00FF'", "x'DEADBEEF'"},
    {"BOOLEAN", "true", "false"},
};

// Dialect 1 knows no BIGINT or TIME; its DATE holds a time too, and its NUMERIC
// beyond nine digits is a double.
const std::vector<TypeCase> kDialect1Types = {
    {"SMALLINT", "-12", "-32768"},
    {"INTEGER", "123456", "-2147483648"},
    {"NUMERIC(15,2)", "12345.67", "-9999999999999.99"},
    {"NUMERIC(18,4)", "12345678901234.5678", "0.0001"},
    {"DECIMAL(9,3)", "-123456.789", "2147483.647"},
    {"NUMERIC(4,1)", "-12.3", "3276.7"},
    {"FLOAT", "3.14159", "-3.4e38"},
    {"DOUBLE PRECISION", "2.718281828459045", "1e-300"},
    {"DATE", "'1975-03-21 10:20:30'", "'0001-01-01'"},
    {"TIMESTAMP", "'2021-12-31 23:59:59.9999'", "'9999-12-31 00:00:00.0001'"},
    {"CHAR(8) CHARACTER SET NONE", "'ab  '", "x'00FF278081'"},
    {"VARCHAR(12) CHARACTER SET NONE", "x'0001027F80FE'", "'  blanks  '"},
    {"CHAR(8) CHARACTER SET WIN1252", "'\xE8\xE0\xF9'", "'\x80\x9F\xFF  '"},
    {"VARCHAR(12) CHARACTER SET WIN1252", "'Citt\xE0 \xE8'", "''"},
    {"BLOB SUB_TYPE TEXT CHARACTER SET WIN1252", "'nota \xE8\xE0\xF9'", "''"},
    {"BLOB SUB_TYPE BINARY", "x'00FF00FF'", "x'DEADBEEF'"},
    {"BOOLEAN", "true", "false"},
};

// Repeats the bytes 0 to 255, so index 256 holds 0 again. From 256 bytes on each byte value
// occurs, zero included, and a conversion or an early stop at a zero would show.
std::string photo(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 256);
    }
    return bytes;
}

TEST_F(PatientRegisterTest, PostingOnlyBadgeKeepsEveryOtherColumnBitForBit) {
    const std::string portrait = photo(size_t{100} * 1024);
    // The register asks for dialect 1 in both passes, so the first pass shows that types unknown
    // to that dialect survive too.
    for (const int dialect : {3, 1}) {
        SCOPED_TRACE("dialect " + std::to_string(dialect));
        std::vector<TypeCase> cases = dialect == 3 ? kDialect3Types : kDialect1Types;
        cases.insert(cases.end(), kTextEdgeTypes.begin(), kTextEdgeTypes.end());
        TableSpec spec = TableSpec().inDialect(dialect).type("FOTO", "BLOB SUB_TYPE BINARY");
        // Row 1 of usual values, row 2 of NULLs, row 3 of values at the types' limits.
        std::string columns = "CODICE_CLIENTE, CLI_FOR, BADGE";
        std::string usual = "1, 0, '105'";
        std::string extreme = "3, 0, '7'";
        std::map<std::string, std::string> typeOf;
        std::set<std::string> given;
        // Counts through the cases across the columns. The 68 columns left after the four
        // exceptions outnumber the 26 cases of dialect 3 and the 23 of dialect 1, so each type
        // gets at least one column and most of them more.
        size_t next = 0;
        for (const std::string& column : kColumns) {
            if (column == "CODICE_CLIENTE" || column == "CLI_FOR" || column == "BADGE" ||
                column == "FOTO") {
                continue;
            }
            const TypeCase* candidate = &cases[next++ % cases.size()];
            // Skips a type meant for one column once it has been given. The loop ends because the
            // other types may be repeated.
            while (candidate->oneColumn && given.count(candidate->type) != 0) {
                candidate = &cases[next++ % cases.size()];
            }
            const TypeCase& type = *candidate;
            given.insert(type.type);
            spec.type(column, type.type);
            typeOf[column] = type.type;
            columns += ", " + column;
            usual += ", " + type.usual;
            extreme += ", " + type.extreme;
        }
        const std::string insert = "insert into ANAGRAFICA (" + columns + ") values (";
        std::string rows = insert;
        rows += usual + ");\n";
        // Names only the two keys, so the remaining columns of row 2 are NULL.
        rows += "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR) values (2, 0);\n";
        rows += insert;
        rows += extreme + ");\n";
        spec.then(rows);
        const std::string database = createAnagrafica("types" + std::to_string(dialect), spec);
        {
            // The photo goes in through the layer: it is too big for a literal. Row 3
            // gets an empty blob, which is not NULL.
            OtherClient setup(database);
            setup.execute("update ANAGRAFICA set FOTO = :FOTO where CODICE_CLIENTE = 1",
                          {{"FOTO", blobValue(setup.writeBlob(portrait))}});
            setup.execute("update ANAGRAFICA set FOTO = :FOTO where CODICE_CLIENTE = 3",
                          {{"FOTO", blobValue(setup.writeBlob(""))}});
            // Without the commit neither the snapshot nor the register would see the photo, as
            // both use attachments of their own.
            setup.commit();
        }

        const Snapshot before = readAnagrafica(database);
        ASSERT_EQ(before.rows.size(), 3u);
        ASSERT_EQ(before.columns, kColumns);
        // The table holds what the cases meant, so that the comparison below is not
        // one of empty values.
        EXPECT_EQ(before.rows[0][before.column("FOTO")].blob, portrait);
        EXPECT_TRUE(before.rows[2][before.column("FOTO")].blob.empty());
        EXPECT_FALSE(before.rows[2][before.column("FOTO")].value.isNull);
        for (size_t c = 0; c < before.columns.size(); ++c) {
            const std::string& name = before.columns[c];
            if (name == "CODICE_CLIENTE" || name == "CLI_FOR") {
                continue;
            }
            // Row 1 and row 3 must hold values and row 2 none. A column left out of the insert by
            // mistake would otherwise compare equal as NULL on both sides and prove nothing.
            EXPECT_FALSE(before.rows[0][c].value.isNull) << name;
            EXPECT_TRUE(before.rows[1][c].value.isNull) << name;
            EXPECT_FALSE(before.rows[2][c].value.isNull) << name;
        }
        auto firstOfType = [&](const std::string& type) {
            for (const std::string& column : kColumns) {
                // The four columns set apart above have no entry here; looking them up gives an
                // empty type, which matches none of the names asked for.
                if (typeOf[column] == type) {
                    return before.column(column);
                }
            }
            ADD_FAILURE() << "no column of type " << type;
            return size_t{0};
        };
        const Cell& accents = before.rows[0][firstOfType("CHAR(8) CHARACTER SET WIN1252")];
        // Three characters of one byte each, padded with five blanks to the column's eight.
        EXPECT_EQ(accents.value.bytes, "\xE8\xE0\xF9     ");
        EXPECT_EQ(accents.value.subType, 53);  // WIN1252
        const Cell& binary = before.rows[0][firstOfType("VARCHAR(12) CHARACTER SET NONE")];
        // The length is given because the text starts with a zero byte, at which a plain literal
        // would end.
        EXPECT_EQ(binary.value.bytes, std::string("\x00\x01\x02\x7F\x80\xFE", 6));
        EXPECT_EQ(binary.value.type, SQL_VARYING);
        // UTF8 comes padded with blanks to four bytes a character, OCTETS with zeros.
        const Cell& utf8 = before.rows[0][firstOfType("CHAR(8) CHARACTER SET UTF8")];
        // Eight characters of four bytes make 32 bytes: 4 for the two accented letters and 28
        // blanks.
        EXPECT_EQ(utf8.value.bytes, "\xC3\xA8\xC3\xA0" + std::string(28, ' '));
        EXPECT_EQ(utf8.value.subType, 4);  // UTF8
        const Cell& octets = before.rows[0][firstOfType("CHAR(8) CHARACTER SET OCTETS")];
        EXPECT_EQ(octets.value.bytes, std::string("\xDE\xAD\xBE\xEF\0\0\0\0", 8));
        const Cell& collated =
            before.rows[0][firstOfType("VARCHAR(12) CHARACTER SET WIN1252 COLLATE PXW_INTL")];
        // The collation comes in the high byte, and goes back with the value.
        EXPECT_EQ(collated.value.subType, 53 | (1 << 8));  // WIN1252, PXW_INTL
        const Cell& longest = before.rows[2][firstOfType("CHAR(32767) CHARACTER SET NONE")];
        EXPECT_EQ(longest.value.bytes, "a" + std::string(32766, 'b'));

        Register reg(database);
        reg.dataSet.open();
        EXPECT_EQ(reg.connection->dialectInUse(), 1);
        std::vector<std::string> badges;
        for (size_t r = 0; !reg.dataSet.eof(); ++r, reg.dataSet.next()) {
            // Stops the test if the register delivers more rows than the snapshot holds, before
            // the index below would run past its end.
            ASSERT_LT(r, before.rows.size());
            // The register reads exactly what the database holds.
            for (size_t c = 0; c < before.columns.size(); ++c) {
                const std::string& name = before.columns[c];
                // The register reads a blob by field name, so the id passed to the function is not
                // needed. The comparison comes before the row is edited.
                EXPECT_EQ(cellOf(reg.dataSet.fieldValue(name),
                                 [&](const ISC_QUAD&) { return reg.dataSet.blobField(name); }),
                          before.rows[r][c])
                    << "row " << r + 1 << ", column " << name << " (" << typeOf[name] << ")";
            }
            badges.push_back("n" + std::to_string(r + 1));
            // The post writes back the whole row, not just BADGE, which is why the other columns
            // could be damaged at all.
            reg.setBadge(badges.back());
        }
        EXPECT_EQ(reg.posts, 3);
        // Disconnects first, so that the second snapshot shows what is stored and not what the
        // register's transaction still holds.
        reg.connection->setConnected(false);

        const Snapshot after = readAnagrafica(database);
        ASSERT_EQ(after.columns, before.columns);
        ASSERT_EQ(after.rows.size(), before.rows.size());
        const size_t badge = after.column("BADGE");
        for (size_t r = 0; r < after.rows.size(); ++r) {
            EXPECT_EQ(after.rows[r][badge].value.asText(), badges[r]);
            for (size_t c = 0; c < after.columns.size(); ++c) {
                if (c != badge) {
                    // Blobs compare by content, so an empty blob that came back as NULL, or the
                    // reverse, would fail on the null flag.
                    EXPECT_EQ(after.rows[r][c], before.rows[r][c])
                        << "row " << r + 1 << ", column " << after.columns[c] << " ("
                        << typeOf[after.columns[c]] << ")";
                }
            }
        }
    }
}

TEST_F(PatientRegisterTest, BadgeIsReadAndWrittenAsTextWhateverItsType) {
    struct Case {
        std::string type;
        int dialect;
        std::string seven;  // 7 as the column gives it back as text
        std::string written;
    };
    // A CHAR column gives its value back padded to full width: "7" with nine blanks and "42" with
    // eight. In the other types the text is the bare number.
    const std::vector<Case> cases = {
        {"VARCHAR(20)", 3, "7", "42"},
        {"CHAR(10)", 3, "7         ", "42        "},
        {"INTEGER", 3, "7", "42"},
        {"BIGINT", 3, "7", "42"},
        {"SMALLINT", 3, "7", "42"},
        {"INTEGER", 1, "7", "42"},
        {"CHAR(10)", 1, "7         ", "42        "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " in dialect " + std::to_string(c.dialect));
        const std::string database = createAnagrafica(
            "badge" + std::to_string(++n),
            TableSpec()
                .inDialect(c.dialect)
                .type("BADGE", c.type)
                .then("insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (1, 0, 7);\n"
                      "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR) values (2, 0);"));
        Register reg(database);
        reg.dataSet.open();
        EXPECT_EQ(reg.text("BADGE"), c.seven);
        reg.setBadge("42");
        // The second row starts with BADGE as NULL, which reads as an empty text and must accept a
        // value like the first row.
        reg.dataSet.next();
        EXPECT_EQ(reg.text("BADGE"), "");  // NULL
        reg.setBadge("42");
        EXPECT_EQ(reg.posts, 2);

        // Closing and opening fetches the rows again. Before that the register would show the text
        // it was given, without the padding the server adds.
        reg.dataSet.close();
        reg.dataSet.open();
        EXPECT_EQ(reg.text("BADGE"), c.written);
        reg.dataSet.next();
        EXPECT_EQ(reg.text("BADGE"), c.written);
        EXPECT_EQ(queryRows(database, "select BADGE from ANAGRAFICA order by CODICE_CLIENTE"),
                  (std::vector<std::string>{c.written, c.written}));
    }
}

TEST_F(PatientRegisterTest, WalksPatientsInKeyOrderAndKeepsTheRowsItFetched) {
    // The rows go in out of key order, so the walk must sort them. Keys 2 and 5 have another
    // CLI_FOR than 0, and key 6 has none; a comparison with NULL is not true, so it is left out as
    // well.
    const std::string database = createAnagrafica(
        "walk", TableSpec().then("insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) "
                                 "values (3, 0, 'c');\n"
                                 "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) "
                                 "values (1, 0, 'a');\n"
                                 "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) "
                                 "values (2, 1, 'supplier');\n"
                                 "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) "
                                 "values (5, -1, 'other');\n"
                                 "insert into ANAGRAFICA (CODICE_CLIENTE, BADGE) "
                                 "values (6, 'unknown');\n"
                                 "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) "
                                 "values (4, 0, 'd');\n"));
    Register reg(database);
    EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Inactive);
    reg.dataSet.open();
    EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Browse);
    EXPECT_TRUE(reg.transaction.active());

    std::vector<std::string> seen;
    for (reg.dataSet.first(); !reg.dataSet.eof(); reg.dataSet.next()) {
        seen.push_back(reg.text("CODICE_CLIENTE") + "=" + reg.text("BADGE"));
        // Posting in the middle of the walk commits each time, yet the walk must neither end early
        // nor visit a row twice.
        reg.setBadge("n" + reg.text("CODICE_CLIENTE"));
        EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Browse);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1=a", "3=c", "4=d"}));
    EXPECT_EQ(reg.posts, 3);
    // Past the last row the register stays on it.
    EXPECT_EQ(reg.text("CODICE_CLIENTE"), "4");
    // Another move at the end changes nothing: the register stays on the last row, whose fields
    // can still be read.
    reg.dataSet.next();
    EXPECT_TRUE(reg.dataSet.eof());
    EXPECT_EQ(reg.text("CODICE_CLIENTE"), "4");

    EXPECT_EQ(
        queryRows(database, "select CODICE_CLIENTE, BADGE from ANAGRAFICA order by 1"),
        (std::vector<std::string>{"1|n1", "2|supplier", "3|n3", "4|n4", "5|other", "6|unknown"}));

    // With every row gone from the table, the register still shows what it posted:
    // moving back asks the server nothing.
    OtherClient other(database);
    other.execute("delete from ANAGRAFICA");
    other.commit();
    ASSERT_TRUE(queryRows(database, "select * from ANAGRAFICA").empty());
    std::vector<std::string> again;
    // Moving back works here because the three rows are still within the number kept from the
    // first. The walk must also post nothing, as the unchanged counter shows.
    for (reg.dataSet.first(); !reg.dataSet.eof(); reg.dataSet.next()) {
        again.push_back(reg.text("CODICE_CLIENTE") + "=" + reg.text("BADGE"));
    }
    EXPECT_EQ(again, (std::vector<std::string>{"1=n1", "3=n3", "4=n4"}));
    EXPECT_EQ(reg.posts, 3);

    // A table without rows is at its end at once.
    reg.dataSet.close();
    reg.dataSet.open();
    EXPECT_TRUE(reg.dataSet.eof());
    EXPECT_TRUE(reg.dataSet.empty());
    reg.dataSet.first();
    EXPECT_TRUE(reg.dataSet.eof());
    // With no current row a field reads as an empty text rather than raising an error.
    EXPECT_EQ(reg.text("BADGE"), "");
}

TEST_F(PatientRegisterTest, WalkOfManyRowsHoldsTheCurrentRowOnlyPastTheFirstOnes) {
    // Rows of every seventh key are suppliers; ALTRO tells each row's values apart.
    constexpr int kRows = 1200;
    const std::string database = createAnagrafica(
        "many",
        TableSpec().then("set term ^ ;\n"
                         "execute block as declare i integer = 1; begin\n"
                         "  while (i <= " +
                         std::to_string(kRows) +
                         ") do begin\n"
                         "    insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, ALTRO)\n"
                         "      values (:i, iif(mod(:i, 7) = 0, 1, 0), 'o' || :i, 'a' || :i);\n"
                         "    i = i + 1;\n"
                         "  end\n"
                         "end^\n"
                         "set term ; ^\n"));
    testing_support::setForcedWrites(database, false);
    std::vector<std::string> patients;
    std::vector<std::string> expected;
    // Builds the table's content as it must be after the walk: "7|o7|a7" for an untouched
    // supplier, "8|n8|a8" for a patient. Of the 1,200 keys 171 are multiples of seven, which
    // leaves 1,029 patients.
    for (int key = 1; key <= kRows; ++key) {
        const std::string id = std::to_string(key);
        if (key % 7 != 0) {
            patients.push_back(id);
        }
        std::string row = id + "|";
        row += key % 7 != 0 ? "n" : "o";
        row += id + "|a";
        row += id;
        expected.push_back(row);
    }
    const size_t kept = db::DataSet::kRowsKeptFromFirst;
    // Makes sure that the walk goes far beyond the rows kept; a larger limit would otherwise let
    // the checks below pass without testing anything.
    ASSERT_GT(patients.size(), 10 * kept);

    Register reg(database);
    reg.dataSet.open();
    std::vector<std::string> seen;
    size_t mostHeld = 0;
    for (; !reg.dataSet.eof(); reg.dataSet.next()) {
        const std::string id = reg.text("CODICE_CLIENTE");
        seen.push_back(id);
        EXPECT_EQ(reg.text("ALTRO"), "a" + id);
        EXPECT_EQ(reg.text("BADGE"), "o" + id);
        reg.setBadge("n" + id);
        EXPECT_EQ(reg.text("BADGE"), "n" + id);
        // Taken after the post, so rows added by writing would be counted too.
        mostHeld = std::max(mostHeld, reg.dataSet.rowsHeld());
        // Up to the limit the rows pile up and one can still go back to the first. One row past it
        // they are dropped together, and from then on just the current row is held.
        if (seen.size() > kept) {
            ASSERT_EQ(reg.dataSet.rowsHeld(), 1U) << "at row " << seen.size();
        }
    }
    EXPECT_EQ(seen, patients);
    EXPECT_EQ(reg.posts, static_cast<int>(patients.size()));
    EXPECT_EQ(mostHeld, kept);
    EXPECT_EQ(reg.dataSet.rowsHeld(), 1U);
    EXPECT_EQ(reg.text("CODICE_CLIENTE"), patients.back());

    // The rows before are gone: moving back is refused, and changes nothing, not even
    // an edit pending.
    reg.dataSet.edit();
    reg.dataSet.setFieldText("BADGE", "never");
    const auto refused = errorOf([&] { reg.dataSet.first(); });
    ASSERT_TRUE(refused.has_value()) << "moved back to rows no longer kept";
    EXPECT_EQ(refused->kind(), db::DatabaseError::Kind::Client);
    EXPECT_TRUE(contains(refused->what(), "IBDataSet1: Cannot move back to the first row"))
        << refused->what();
    EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Edit);
    reg.dataSet.cancel();
    EXPECT_EQ(reg.posts, static_cast<int>(patients.size()));
    EXPECT_TRUE(reg.dataSet.eof());
    EXPECT_EQ(reg.text("BADGE"), "n" + patients.back());

    // Compares the whole table, suppliers included, so a post that hit the wrong row would show up
    // here.
    EXPECT_EQ(
        queryRows(database,
                  "select CODICE_CLIENTE, BADGE, ALTRO from ANAGRAFICA order by CODICE_CLIENTE"),
        expected);

    // Opened again, it stands on the first row as the database holds it now.
    reg.dataSet.close();
    reg.dataSet.open();
    reg.dataSet.first();
    // Opening starts the count afresh. Just one row has been fetched, so moving to the first is
    // allowed again.
    EXPECT_EQ(reg.dataSet.rowsHeld(), 1U);
    EXPECT_EQ(reg.text("BADGE"), "n1");
}

TEST_F(PatientRegisterTest, ReadsTheRowAgainAfterPostOnlyWhenAColumnIsFilledByTheServer) {
    // The trigger changes another column as the row is written; only a register that
    // reads the row again sees that.
    const std::string trigger =
        "set term ^ ;\n"
        "create trigger ANAGRAFICA_BU for ANAGRAFICA before update as\n"
        "begin new.ALTRO = 'trigger ' || new.BADGE; end^\n"
        "set term ; ^\n"
        "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, ALTRO, NOTE_RICHIAMO, EMAIL) "
        "values (1, 0, '7', 'before', 'n', 'e');\n";
    struct Case {
        std::string name;
        TableSpec spec;
        bool readsAgain;
    };
    // The default may belong to the column or to its domain, and a computed column counts even
    // though it is not one of the 72. None of them is the column the trigger changes; they merely
    // decide whether the row is read again.
    const std::vector<Case> cases = {
        {"nothing filled by the server", TableSpec(), false},
        {"a default of its own", TableSpec().type("NOTE_RICHIAMO", "VARCHAR(40) DEFAULT 'n'"),
         true},
        {"a default of its domain",
         TableSpec()
             .type("EMAIL", "D_EMAIL")
             .before("create domain D_EMAIL as varchar(40) default 'e';"),
         true},
        {"a computed column beyond the 72",
         TableSpec().plusColumns(",\n  DOPPIO computed by (BADGE || BADGE)"), true},
    };
    int n = 0;
    // Works on a copy, because the trigger is added to the spec while the list of cases is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.spec.then(trigger);
        const std::string database = createAnagrafica("refresh" + std::to_string(++n), c.spec);
        Register reg(database);
        reg.dataSet.open();
        EXPECT_EQ(reg.text("ALTRO"), "before");
        reg.setBadge("42");
        EXPECT_EQ(reg.posts, 1);
        EXPECT_EQ(reg.text("BADGE"), "42");
        // Where the row is not read again, the register goes on showing "before" although the
        // table already holds "trigger 42". The query below shows that the trigger ran in each
        // case.
        EXPECT_EQ(reg.text("ALTRO"), c.readsAgain ? "trigger 42" : "before");
        EXPECT_EQ(queryRows(database, "select ALTRO from ANAGRAFICA"),
                  std::vector<std::string>{"trigger 42"});
    }
}

TEST_F(PatientRegisterTest, FailedPostReportsTheServerErrorCancelsTheEditAndRaisesNothing) {
    struct Case {
        std::string name;
        std::string badgeType;
        std::string text;
        std::string message;  // part of the server's message
        bool rowHeldByAnotherClient;
    };
    // The three failures arise at different points: a text too long, a text that does not convert
    // to the column's type, and a row changed by a transaction that has not ended. In each, the
    // server's own message must come through.
    const std::vector<Case> cases = {
        {"text longer than the column", "VARCHAR(5)", "123456", "string right truncation", false},
        {"text that is no number", "INTEGER", "4x2", "conversion error", false},
        {"row held by another client", "VARCHAR(5)", "9", "update conflicts", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string database = createAnagrafica(
            "failure" + std::to_string(++n),
            TableSpec()
                .type("BADGE", c.badgeType)
                .then(
                    "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (1, 0, '7');\n"
                    "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (2, 0, "
                    "'8');\n"));
        Register reg(database);
        reg.dataSet.open();
        // Stays empty in the first two cases. Where it is used, it has to exist before the post
        // and last until after it, as the conflict depends on it.
        std::optional<RowHolder> holder;
        if (c.rowHeldByAnotherClient) {
            holder.emplace(database,
                           "update ANAGRAFICA set ALTRO = 'held' where CODICE_CLIENTE = 1");
        }

        // The steps of setBadge() are written out, so that only the post is expected to throw; an
        // error in edit() or setFieldText() would fail the test.
        reg.dataSet.edit();
        reg.dataSet.setFieldText("BADGE", c.text);
        const auto error = errorOf([&] { reg.dataSet.post(); });
        ASSERT_TRUE(error.has_value()) << "the post was accepted";
        EXPECT_EQ(error->kind(), db::DatabaseError::Kind::Server) << error->what();
        EXPECT_TRUE(contains(error->what(), c.message)) << error->what();
        // The handler must not run for a failed post, since it would commit. The edit is dropped
        // and the field shows the stored "7" again.
        EXPECT_EQ(reg.posts, 0);
        EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Browse);
        EXPECT_EQ(reg.text("BADGE"), "7");
        // Nothing is left to be written by the next move.
        reg.dataSet.first();
        reg.dataSet.next();
        EXPECT_EQ(reg.posts, 0);
        if (holder) {
            holder->release();
        }
        EXPECT_EQ(queryRows(database, "select BADGE from ANAGRAFICA order by CODICE_CLIENTE"),
                  (std::vector<std::string>{"7", "8"}));

        // The register goes on working: one successful post, one notification.
        reg.setBadge("2");
        EXPECT_EQ(reg.posts, 1);
        EXPECT_EQ(queryRows(database, "select BADGE from ANAGRAFICA order by CODICE_CLIENTE"),
                  (std::vector<std::string>{"7", "2"}));
    }
}

TEST_F(PatientRegisterTest, ModifyThatMatchesNoRowCountsAsDone) {
    const std::string rows =
        "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE, ALTRO) values (1, 0, 'a', 'x');\n"
        "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (2, 0, 'b');\n";
    // With a default the register reads the vanished row again, finds nothing and keeps
    // the values it wrote.
    int n = 0;
    for (const bool readsAgain : {false, true}) {
        SCOPED_TRACE(readsAgain ? "read again after post" : "not read again");
        TableSpec spec = TableSpec().then(rows);
        if (readsAgain) {
            spec.type("NOTE_RICHIAMO", "VARCHAR(40) DEFAULT 'n'");
        }
        const std::string database = createAnagrafica("vanished" + std::to_string(++n), spec);
        Register reg(database);
        reg.dataSet.open();
        // Deletes the row while the register stands on it. The register still shows its own copy,
        // and its update will then match nothing.
        OtherClient other(database);
        other.execute("delete from ANAGRAFICA where CODICE_CLIENTE = 1");
        other.commit();

        // An update of no rows is not an error to the server, and the register treats it the same
        // way: the handler runs, and the text just set stays visible along with the old ALTRO.
        reg.setBadge("1");
        EXPECT_EQ(reg.posts, 1);
        EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Browse);
        EXPECT_EQ(reg.text("BADGE"), "1");
        EXPECT_EQ(reg.text("ALTRO"), "x");
        reg.dataSet.next();
        reg.setBadge("2");
        EXPECT_EQ(reg.posts, 2);
        // The vanished row must not come back, so the post may not turn into an insert.
        EXPECT_EQ(queryRows(database, "select CODICE_CLIENTE, BADGE from ANAGRAFICA"),
                  std::vector<std::string>{"2|2"});
    }
}

TEST_F(PatientRegisterTest, TableLackingAListedColumnDoesNotOpen) {
    int n = 0;
    // The select statement takes all columns by a star and names just two, so it would not notice
    // that PRIVACY or FOTO is missing. The error at opening has to come from one of the statements
    // that list the columns.
    for (const std::string missing : {"PRIVACY", "FOTO", "CODICE_CLIENTE"}) {
        SCOPED_TRACE(missing);
        TableSpec spec = TableSpec().without(missing);
        if (missing == "CODICE_CLIENTE") {
            // The primary key goes with the omitted column, so another column takes over that part
            // of the table.
            spec.type("COGNOME", "INTEGER NOT NULL PRIMARY KEY");
        }
        const std::string database = createAnagrafica("missing" + std::to_string(++n), spec);
        Register reg(database);
        const auto error = errorOf([&] { reg.dataSet.open(); });
        ASSERT_TRUE(error.has_value()) << "the register opened";
        EXPECT_EQ(error->kind(), db::DatabaseError::Kind::Server) << error->what();
        EXPECT_TRUE(contains(error->what(), "Column unknown")) << error->what();
        EXPECT_TRUE(contains(error->what(), missing)) << error->what();
        // A failed opening must leave the register closed and not half open. A move is then
        // refused by the register itself, which the kind Client shows, in contrast to the server's
        // error before.
        EXPECT_FALSE(reg.dataSet.active());
        EXPECT_EQ(reg.dataSet.state(), db::DataSet::State::Inactive);
        const auto closed = errorOf([&] { reg.dataSet.first(); });
        ASSERT_TRUE(closed.has_value()) << "a closed register moved";
        EXPECT_EQ(closed->kind(), db::DatabaseError::Kind::Client);
    }
}

}  // namespace
