// The window's steps in the program's messages, put as the command line's: no
// command-line message says to press a button of the window or tick its check box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/operator_texts.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CommandLineTexts, NoMessageNamesAButtonOrTheCheckBoxOfTheWindow) {
    const std::string where = texts::whereAndWhen("2026-01-02 10:00", "PC1", "anna");
    const std::vector<std::string> messages = {
        texts::runAtWork(where, texts::kPatientsRole),
        texts::runRecordChanged(texts::kPatientsRole, "p.fdb"),
        texts::tableHeld("AG1", texts::kConfigRole),
        texts::badgeTooNarrow("AG1", texts::badgeWidth(1), "10"),
        texts::kConfigReadOnly,
        texts::kTablesNotFromOpenDatabase,
        texts::noTableToUpdate(""),
        texts::appointmentsSettingDiffers(true),
        texts::appointmentsSettingDiffers(false),
        texts::codesChangedMeanwhile("p.fdb", "20"),
        texts::addedWithRunCodes("90", 3),
        texts::journalNotWritten("/dati", "spazio esaurito"),
        texts::reportNotWritten("r.csv", "spazio esaurito"),
        texts::kNoWriteRight,
        texts::kRunAgain,
        texts::stoppedWhileWriteWaits("PC2"),
        texts::interruptedRunTableHint("AG1"),
    };
    for (const std::string& message : messages) {
        const std::string text = texts::forCommandLine(message);
        EXPECT_FALSE(contains(text, "Esegui")) << text;
        EXPECT_FALSE(contains(text, "Apri Database")) << text;
        EXPECT_FALSE(contains(text, "Aggiorna Appuntamenti\" spuntato")) << text;
        EXPECT_FALSE(contains(text, "spunta")) << text;
    }
    // Ticked or not, as an option.
    EXPECT_TRUE(contains(texts::forCommandLine(texts::appointmentsSettingDiffers(false)),
                         "avviare di nuovo il comando con --no-appointments"));
    EXPECT_TRUE(contains(texts::forCommandLine(texts::appointmentsSettingDiffers(true)),
                         "avviare di nuovo il comando senza --no-appointments"));
    // The engine's text after the program's is left as it is.
    EXPECT_EQ(texts::forCommandLine("Table unknown\r\nEsegui"), "Table unknown\r\nEsegui");
}

}  // namespace
