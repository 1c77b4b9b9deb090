/*
 * Turns the command line into an Options value in one pass from left to right, starting from the
 * struct's defaults. An option that takes a value consumes the next argument, whatever that looks
 * like, and a repeated option overwrites the earlier one. Rules that tie two options together are
 * checked after the loop, so the order on the command line does not matter. A failed check ends
 * the process in usage(), so parseOptions() returns only when they have all passed.
 */
#include "bench_options.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace bench {

namespace {

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << problem << "\n"
              << "usage: renumber_bench [--patients N] [--tables T] [--rows M]\n"
                 "                      [--records K [--resume]] [--skip-straightforward]\n"
                 "                      [--check-only] [--program-process]\n"
                 "                      [--keep] [--forced-writes on|off] [--seed S]\n";
    std::exit(2);
}

// stoull stops at the first character it cannot use, so the count it used is compared with the
// whole length: "12x" gives 12 with 2 of 3 characters used, and is refused. Zero, a text without
// digits and a number out of range end in usage() too, which does not return.
std::size_t positive(const std::string& option, const char* text) {
    try {
        std::size_t used = 0;
        const unsigned long long value = std::stoull(text, &used);
        if (used == std::string(text).size() && value > 0) {
            return static_cast<std::size_t>(value);
        }
    } catch (const std::exception&) {
        // Reported below.
    }
    usage(option + " needs a positive whole number, not \"" + text + "\"");
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves i past the value, so that the loop's own ++i lands on the next option; call it
        // once, and only for an option that takes a value.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage(option + " needs a value");
            }
            return argv[++i];
        };
        if (option == "--patients") {
            options.patients = positive(option, value());
        } else if (option == "--tables") {
            options.tables = positive(option, value());
        } else if (option == "--rows") {
            options.rows = positive(option, value());
        } else if (option == "--records") {
            options.records = positive(option, value());
        } else if (option == "--seed") {
            options.seed = static_cast<unsigned>(positive(option, value()));
        } else if (option == "--skip-straightforward") {
            options.skipStraightforward = true;
        } else if (option == "--resume") {
            options.resume = true;
        } else if (option == "--check-only") {
            options.checkOnly = true;
        } else if (option == "--program-process") {
            options.programProcess = true;
        } else if (option == "--keep") {
            options.keep = true;
        } else if (option == "--forced-writes") {
            const std::string mode = value();
            if (mode != "on" && mode != "off") {
                usage("--forced-writes takes on or off");
            }
            options.forcedWrites = mode == "on";
        } else {
            usage("unknown option " + option);
        }
    }
    if (options.programProcess && options.records != 0) {
        usage("--program-process goes through every record: it does not go with --records");
    }
    // recordsRun() turns 0 and anything above the patients into all of them. With 2000 patients,
    // --records 500 leaves 1500 to resume, while 2000, 3000 or no --records leaves none and is
    // refused.
    if (options.resume && options.recordsRun() == options.patients) {
        usage("--resume needs --records below the patients");
    }
    return options;
}

}  // namespace bench
