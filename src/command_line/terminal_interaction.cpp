#include "command_line/terminal_interaction.h"

#include <algorithm>
#include <cctype>

#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

std::string normalized(const std::string& answer) {
    std::string word = answer;
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word;
}

}  // namespace

bool isYes(const std::string& answer) {
    const std::string word = normalized(answer);
    return word == "s" || word == "si" || word == "sì" || word == "sÌ";
}

bool isNo(const std::string& answer) {
    const std::string word = normalized(answer);
    return word.empty() || word == "n" || word == "no";
}

bool TerminalInteraction::confirm(const std::string& question) {
    const std::size_t lineEnd = question.find('\n');
    if (lineEnd != std::string::npos) {
        err_ << question.substr(lineEnd + 1) << "\n";
    }
    const std::string first = question.substr(0, lineEnd);
    if (platform::StopSignals::requested()) {
        return false;
    }
    // From the answer Yes on, a run stops after the current record; if a call keeps it
    // from getting there, the program ends where it is, nothing changed yet.
    const auto stopAtARecord = [this] {
        platform::StopSignals::endWithin(
            renumbering::kStopGrace, programName_ + ": " + texts::kStoppedBeforeAnyChange + "\n",
            1);
    };
    if (answeredYes_) {
        stopAtARecord();
        err_ << texts::answeredByOption(first) << "\n" << std::flush;
        confirmed_ = true;
        return true;
    }
    err_ << texts::askedOnTerminal(first) << std::flush;
    std::optional<std::string> answer = platform::readInputLine();
    // "y", "yes" or a slip: asked once more, saying what is understood, rather than
    // taken as No without a word.
    if (answer && !isYes(*answer) && !isNo(*answer)) {
        err_ << texts::kAnswerYesOrNo << "\n" << texts::askedOnTerminal(first) << std::flush;
        answer = platform::readInputLine();
    }
    if (!answer) {
        err_ << "\n";
    }
    if (answer && isYes(*answer)) {
        stopAtARecord();
    }
    confirmed_ = answer && isYes(*answer) && !platform::StopSignals::requested();
    return confirmed_;
}

void TerminalInteraction::showPreparation(const std::string& text) {
    // On a line of its own, also after the bar of the last record.
    meter_.finish();
    err_ << text << "\n" << std::flush;
}

void TerminalInteraction::showEnd(const std::string& text) {
    meter_.finish();
    ended_ = true;
    // Only stored here, not printed; endText() hands it on.
    endText_ = text;
}

void TerminalInteraction::atWork() {
    const auto seconds = static_cast<int>(renumbering::kStopGrace.count());
    platform::StopSignals::endWithin(
        renumbering::kStopGrace,
        programName_ + ": " + texts::stoppedWhileWaiting(front(), seconds) + "\n", 3);
}

bool TerminalInteraction::stopRequested() {
    return platform::StopSignals::requested();
}

}  // namespace command_line
