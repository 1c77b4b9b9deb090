#pragma once

#include <ostream>
#include <string>

#include "command_line/progress_meter.h"
#include "renumbering/vocabulary/run_interaction.h"

namespace command_line {

// What a run asks of the operator, on a terminal: the question on the error stream
// answered on standard input (or answered Yes beforehand), the progress meter, and
// the stop signals read between records.
class TerminalInteraction : public renumbering::RunInteraction {
public:
    TerminalInteraction(std::ostream& err, bool appointments, bool answeredYes, bool terminal)
        : err_(err),
          appointments_(appointments),
          answeredYes_(answeredYes),
          meter_(err, terminal) {}

    // The lines under the question come first, so that the question stands last,
    // where the answer is typed. "s", "si", "sì" (any case) mean Yes; an answer that is
    // neither Yes nor No is asked again once.
    bool confirm(const std::string& question) override;
    bool updateAppointments() override { return appointments_; }
    void showProgress(const std::string& text) override { lastProgress_ = text; }
    void showPreparation(const std::string& text) override;
    void showCount(std::size_t done, std::size_t total) override { meter_.update(done, total); }
    void showEnd(const std::string& text) override;
    bool stopRequested() override;
    texts::Front front() const override { return texts::Front::CommandLine; }
    // A stop request that the run cannot answer in time ends the program, with 3.
    void atWork() override;
    // The name the program's own lines begin with.
    void setProgramName(std::string name) { programName_ = std::move(name); }

    bool confirmed() const { return confirmed_; }
    bool ended() const { return ended_; }
    const std::string& endText() const { return endText_; }
    // The last progress text ("Ultimo Numero utilizzato: N"), or "".
    const std::string& lastProgress() const { return lastProgress_; }
    void finishMeter() { meter_.finish(); }

private:
    std::ostream& err_;
    bool appointments_;
    bool answeredYes_;
    ProgressMeter meter_;
    bool confirmed_ = false;
    bool ended_ = false;
    std::string endText_;
    std::string lastProgress_;
    std::string programName_ = "Project1";
};

// Whether a typed answer means Yes ("s", "si", "sì", any case), or No ("n", "no", or
// nothing). Anything else is asked again once, and then means No.
bool isYes(const std::string& answer);
bool isNo(const std::string& answer);

}  // namespace command_line
