/*
 * Keeps one process-wide map from transaction handles to the databases they span. started records
 * or overwrites an entry and ended drops it, doing nothing for an unknown handle. takeAllOf
 * removes the matching entries as it collects them, so a second call for the same database finds
 * none of them. Each of the three holds the same mutex throughout.
 */
#include "support/fault_client/transaction_book.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace fault_client::transaction_book {

namespace {

struct Book {
    std::mutex mutex;
    std::map<isc_tr_handle, std::vector<isc_db_handle>> transactions;
};

Book& book() {
    // Never destroyed, like the rest of the library's state.
    static Book* const instance = new Book;
    return *instance;
}

}  // namespace

void started(isc_tr_handle transaction, const std::vector<isc_db_handle>& databases) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    b.transactions[transaction] = databases;
}

void ended(isc_tr_handle transaction) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    b.transactions.erase(transaction);
}

std::vector<isc_tr_handle> takeAllOf(isc_db_handle database) {
    Book& b = book();
    const std::lock_guard lock(b.mutex);
    std::vector<isc_tr_handle> found;
    for (auto it = b.transactions.begin(); it != b.transactions.end();) {
        const std::vector<isc_db_handle>& databases = it->second;
        if (std::find(databases.begin(), databases.end(), database) != databases.end()) {
            found.push_back(it->first);
            // erase already returns the following iterator, so only the other branch advances.
            it = b.transactions.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

}  // namespace fault_client::transaction_book
