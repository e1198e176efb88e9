/*
 * Checks the text helpers behind profile handling as plain functions: taking the first field of a
 * marker line, cutting text to a length, splitting a line into key and value, and telling which
 * names count as profile files. The tests share no state, and the tables print their input on
 * failure so that the failing row can be found.
 */
#include <gtest/gtest.h>

#include "profiles/ProfileValues.h"
#include "support/QtPrinters.h"

TEST(ProfileValues, MarkerFirstField) {
    const std::pair<QString, QString> cases[] = {
        {"Default EFNet.ini", "Default EFNet.ini"},
        {"a.ini,b.ini", "a.ini"},
        {"\"with, comma.ini\",x", "with, comma.ini"},
        {"\"unclosed.ini", "unclosed.ini"},
        {"  padded.ini  ,", "padded.ini"},
        {"", ""},
    };
    for (const auto& [line, field] : cases) {
        EXPECT_EQ(FirstField(line), field) << line;
    }
}

TEST(ProfileValues, CuttingNeverSplitsACharacter) {
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // two UTF-16 units
    EXPECT_EQ(FirstCharacters("abcdefghijkl", 9), "abcdefghi");
    // Eight letters and half of the clef would fill nine units, so the whole clef is dropped.
    // Below, seven letters and the clef make exactly nine, so it stays.
    EXPECT_EQ(FirstCharacters("abcdefgh" + clef, 9), "abcdefgh");
    EXPECT_EQ(FirstCharacters("abcdefg" + clef + "x", 9), "abcdefg" + clef);
    EXPECT_EQ(FirstCharacters("short", 9), "short");
}

TEST(ProfileValues, KeysIgnoreCaseAndValuesStayAsWritten) {
    // The split is at the first equals sign, which stays with the lowercased key; the second one
    // and the trailing space belong to the value.
    const std::optional<ProfileLine> line = SplitProfileLine("VERSION=My = Reply ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->key, "version=");
    EXPECT_EQ(line->value, "My = Reply ");
    EXPECT_FALSE(SplitProfileLine("no key here"));
}

TEST(ProfileValues, OnlyPlainIniNamesAreProfileNames) {
    const std::pair<QString, bool> cases[] = {
        {"Default EFNet.ini", true},
        {"UPPER.INI", true},
        {"mixed.Ini", true},
        {"..ini", true},
        {"../victim.ini", false},
        {"sub/x.ini", false},
        {"/abs/x.ini", false},
        {"a\\b.ini", false},
        {"lastini.txt", false},
        {"x.ini.txt", false},
        {"ini", false},
        {"", false},
        {".", false},
        {"..", false},
        {"two\nlines.ini", false},
        {"cr\r.ini", false},
        {QString("nul") + QChar(0) + ".ini", false},
    };
    for (const auto& [name, accepted] : cases) {
        EXPECT_EQ(IsProfileFileName(name), accepted) << name;
    }
}
