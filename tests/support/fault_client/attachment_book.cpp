/*
 * Keeps the numbers that tie database and statement handles to attachments, in one shared Book
 * whose mutex each public function holds for its whole call. A number comes from nextAttachment,
 * attached binds it to a database handle, and a caller can pass the result of ofDatabase to
 * statementMade so that a statement carries the same number.
 */
#include "support/fault_client/attachment_book.h"

#include <map>
#include <mutex>

namespace fault_client::attachment_book {

namespace {

struct Book {
    std::mutex mutex;
    unsigned long attachments = 0;
    std::map<isc_db_handle, unsigned long> databases;
    std::map<isc_stmt_handle, unsigned long> statements;
};

Book& book() {
    // Never destroyed, like the rest of the library's state.
    static Book* const instance = new Book;
    return *instance;
}

template <typename Handle>
unsigned long find(const std::map<Handle, unsigned long>& numbers, const Handle* handle) {
    if (handle == nullptr) {
        return 0;
    }
    // The caller must hold the book's mutex, as the map may change otherwise.
    const auto it = numbers.find(*handle);
    return it != numbers.end() ? it->second : 0;
}

}  // namespace

unsigned long nextAttachment() {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    return ++b.attachments;
}

void attached(isc_db_handle database, unsigned long attachment) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    b.databases[database] = attachment;
}

void detached(isc_db_handle database) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    // Only the database entry goes; statement entries stay until the same handle value is recorded
    // again.
    b.databases.erase(database);
}

unsigned long ofDatabase(const isc_db_handle* database) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    return find(b.databases, database);
}

void statementMade(isc_stmt_handle statement, unsigned long attachment) {
    // A handle given again after a release belongs to its new statement.
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    b.statements[statement] = attachment;
}

unsigned long ofStatement(const isc_stmt_handle* statement) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    return find(b.statements, statement);
}

}  // namespace fault_client::attachment_book
