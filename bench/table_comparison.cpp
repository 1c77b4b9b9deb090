#include "table_comparison.h"

#include <iostream>
#include <memory>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"

namespace bench {

namespace {

// One side of the comparison: its rows in key order.
class OrderedRows {
public:
    OrderedRows(const std::filesystem::path& file, int dialect, const std::string& table,
                const std::string& key)
        : connection_(testing_support::makeConnection(file.string(), dialect)) {
        connection_->setConnected(true);
        transaction_ = std::make_unique<db::Transaction>(*connection_);
        transaction_->start();
        select_ = std::make_unique<db::SqlStatement>(*connection_, *transaction_);
        select_->setText("select * from " + table + " order by " + key);
        select_->execute();
        next();
    }
    ~OrderedRows() {
        select_.reset();
        transaction_->commit();
        connection_->setConnected(false);
    }
    OrderedRows(const OrderedRows&) = delete;
    OrderedRows& operator=(const OrderedRows&) = delete;

    bool atEnd() const { return atEnd_; }
    const std::vector<db::SqlValue>& row() const { return row_; }
    void next() {
        atEnd_ = !select_->fetch();
        if (!atEnd_) {
            row_ = select_->row();
        }
    }

private:
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Transaction> transaction_;
    std::unique_ptr<db::SqlStatement> select_;
    std::vector<db::SqlValue> row_;
    bool atEnd_ = false;
};

std::string describe(const db::SqlValue& value) {
    if (value.isNull) {
        return "NULL";
    }
    try {
        return "'" + value.asText() + "'";
    } catch (const std::exception&) {
        return "(type " + std::to_string(value.type) + ")";
    }
}

}  // namespace

std::size_t differingRows(const std::filesystem::path& first, const std::filesystem::path& second,
                          int dialect, const std::string& table, const std::string& key) {
    OrderedRows a(first, dialect, table, key);
    OrderedRows b(second, dialect, table, key);
    std::size_t differing = 0;
    // Past a row that one side lacks, the rest count as differing too: the count is
    // 0 exactly when both hold the same rows.
    while (!a.atEnd() || !b.atEnd()) {
        if (a.atEnd() || b.atEnd()) {
            ++differing;
            (a.atEnd() ? b : a).next();
            continue;
        }
        if (a.row() != b.row()) {
            ++differing;
            // The first few, where they differ, so that a difference can be looked into.
            if (differing <= 5) {
                std::cerr << "# " << table << " (by " << key
                          << ") differs in the row whose first column is "
                          << a.row().front().asText() << ":";
                for (std::size_t c = 0; c < a.row().size() && c < b.row().size(); ++c) {
                    if (a.row()[c] != b.row()[c]) {
                        std::cerr << " column " << c + 1 << " " << describe(a.row()[c]) << " / "
                                  << describe(b.row()[c]);
                    }
                }
                std::cerr << "\n";
            }
        }
        a.next();
        b.next();
    }
    return differing;
}

}  // namespace bench
