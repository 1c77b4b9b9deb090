/*
 * Turns running counts of records into a bar redrawn in place or into log lines, with a rate and
 * an estimate of the time left. update() stores each count as pending and decides whether enough
 * time has passed to draw it; show() draws the pending count and clears it; finish() draws what is
 * left and ends the bar's line. The rate rests on the first count and its time, kept for the
 * meter's whole life. The text functions above the class hold no state.
 */
#include "command_line/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "texts/operator_texts.h"

namespace command_line {

namespace {

constexpr std::size_t kBarWidth = 30;

// One decimal below 10, none from there on: 3.52 gives "3,5/s", 35.2 gives "35/s".
std::string rateText(double perSecond) {
    char text[32];
    std::snprintf(text, sizeof text, perSecond < 10 ? "%.1f" : "%.0f", perSecond);
    std::string value = text;
    if (const std::size_t point = value.find('.'); point != std::string::npos) {
        value[point] = ',';
    }
    return value + "/s";
}

std::string durationText(double seconds) {
    // Rounded up, so that a part of a second still counts: 52.3 gives "0:53", and 3725 gives
    // "1:02:05".
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

// "35,2/s, rimane 0:53", or "" before a rate can be told.
std::string pace(std::size_t done, std::size_t total, std::size_t counted, double elapsed) {
    if (counted == 0 || elapsed <= 0) {
        return {};
    }
    const double perSecond = static_cast<double>(counted) / elapsed;
    // 100 records counted in 10 s make 10/s; at 120 of 2000 the 1880 left take 188 s, "3:08". The
    // cap on done keeps the unsigned subtraction from wrapping.
    return rateText(perSecond) + "  " +
           texts::remainingTime(
               durationText(static_cast<double>(total - std::min(done, total)) / perSecond));
}

}  // namespace

std::string progressBar(std::size_t done, std::size_t total, std::size_t countedRecords,
                        double elapsedSeconds) {
    // An empty run shows a full bar, which also avoids dividing by zero. Otherwise the division
    // rounds down: 120 of 2000 fills 1 of 30. With done capped at total, the count of dashes below
    // cannot wrap.
    const std::size_t filled = total == 0 ? kBarWidth : std::min(done, total) * kBarWidth / total;
    std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') +
                       "]  " + texts::progressBarCount(done, total);
    const std::string rest = pace(done, total, countedRecords, elapsedSeconds);
    return rest.empty() ? text : text + "  " + rest;
}

std::string progressLine(std::size_t done, std::size_t total, std::size_t countedRecords,
                         double elapsedSeconds) {
    std::string text = texts::progressLineCount(done, total);
    std::string rest = pace(done, total, countedRecords, elapsedSeconds);
    // Only the first double space, the one pace() puts after the rate, becomes a comma; an empty
    // pace has none.
    if (const std::size_t gap = rest.find("  "); gap != std::string::npos) {
        rest.replace(gap, 2, ", ");
    }
    return rest.empty() ? text : text + ", " + rest;
}

void ProgressMeter::update(std::size_t done, std::size_t total) {
    const Clock::time_point now = Clock::now();
    if (!start_) {
        // The rate counts from the first record done, so that the time spent before
        // it (the plan, the journal) does not lower it.
        start_ = now;
        startDone_ = done;
    }
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::seconds(1);
    // Stored before the interval is checked, so that a count held back here can still be drawn by
    // finish().
    pending_ = {done, total, now};
    // The last record is always shown: a log must end at N/N.
    if (lastShown_ && now - *lastShown_ < interval && done < total) {
        return;
    }
    show();
}

void ProgressMeter::show() {
    if (!pending_) {
        return;
    }
    const Pending state = *pending_;
    pending_.reset();
    // The time of the count, not of the drawing: a late finish() then does not lower the rate.
    lastShown_ = state.at;
    const double elapsed = std::chrono::duration<double>(state.at - *start_).count();
    const std::size_t counted = state.done - startDone_;
    if (terminal_) {
        // Blanks at the end wipe a longer line drawn before.
        out_ << "\r" << progressBar(state.done, state.total, counted, elapsed) << "    "
             << std::flush;
        barShown_ = true;
    } else {
        out_ << progressLine(state.done, state.total, counted, elapsed) << "\n" << std::flush;
    }
}

void ProgressMeter::finish() {
    // Where the run stopped, if that was not shown yet.
    show();
    if (barShown_) {
        out_ << "\n" << std::flush;
        // A second finish() with nothing new to show writes nothing.
        barShown_ = false;
    }
}

}  // namespace command_line
