#pragma once

#include <ibase.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace db {

// Owns an XSQLDA and the data and null-indicator buffers of its variables, which
// point into those buffers; it is neither copied nor moved. allocate() throws
// std::bad_alloc; var() and buffer() do not check the index.
class SqlDescriptorArea {
public:
    explicit SqlDescriptorArea(short count) { allocate(count); }
    SqlDescriptorArea(const SqlDescriptorArea&) = delete;
    SqlDescriptorArea& operator=(const SqlDescriptorArea&) = delete;

    XSQLDA* get() { return area_.get(); }
    const XSQLDA* get() const { return area_.get(); }
    short described() const { return area_->sqld; }
    bool tooSmall() const { return area_->sqld > area_->sqln; }
    // A larger area for a statement that described more variables than fitted.
    void allocate(short count) {
        const short size = count < 1 ? short{1} : count;
        area_.reset(static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(size))));
        if (!area_) {
            throw std::bad_alloc();
        }
        area_->version = SQLDA_VERSION1;
        area_->sqln = size;
    }
    XSQLVAR& var(size_t index) { return area_->sqlvar[index]; }
    const XSQLVAR& var(size_t index) const { return area_->sqlvar[index]; }

    // Gives every described variable a buffer fitting its described type.
    void allocateBuffers() {
        buffers_.assign(static_cast<size_t>(described()), {});
        indicators_.assign(static_cast<size_t>(described()), 0);
        for (size_t i = 0; i < buffers_.size(); ++i) {
            XSQLVAR& v = var(i);
            const size_t extra = (v.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0;
            buffers_[i].assign(static_cast<size_t>(v.sqllen) + extra, 0);
            v.sqldata = buffers_[i].data();
            v.sqlind = &indicators_[i];
        }
    }
    // Resizes one variable's buffer, for input values of another length or type.
    char* buffer(size_t index, size_t size) {
        buffers_[index].assign(size, 0);
        var(index).sqldata = buffers_[index].data();
        return buffers_[index].data();
    }

private:
    struct Free {
        void operator()(XSQLDA* area) const { std::free(area); }
    };
    std::unique_ptr<XSQLDA, Free> area_;
    std::vector<std::vector<char>> buffers_;
    std::vector<short> indicators_;
};

}  // namespace db
