#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace renumbering {

// The appointment table names in list order, with the attachment they were read
// from, so that a run can tell whether the list belongs to the open configuration
// database.
class AgendaTables {
public:
    const std::vector<std::string>& names() const { return names_; }
    std::vector<std::string>& names() { return names_; }
    bool empty() const { return names_.empty(); }

    // Empties the list and forgets where it came from.
    void clear();
    // Marks the list as completely read from the connection's current attachment.
    void markLoadedFrom(const db::Connection& connection);
    // True when the list was completely read from the connection's current,
    // open attachment.
    bool belongsTo(const db::Connection& connection) const;

private:
    std::vector<std::string> names_;
    const db::Connection* source_ = nullptr;
    std::uint64_t sourceAttachment_ = 0;
};

}  // namespace renumbering
