// The keyed byte scrambler: round trips of every byte value under keys at
// the ends of the range, pieces with the state carried and reset, the
// golden vectors that freeze its constants (files written on one system are
// read on the other), the printable form and its integer and field forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/guscrambler.h"
#include "duvuro/test_files.h"

using filetest::Hex;

namespace {

const int kKeys[] = {0, 1, 5, -1, INT_MAX, INT_MIN, 0x12345678, -0x7EDCBA98};

std::vector<unsigned char> EveryByteTwice()
{
    std::vector<unsigned char> bytes;
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

std::string Scrambled(std::string bytes, int key)
{
    int state = key;
    GuEncryptBytes(reinterpret_cast<unsigned char*>(&bytes[0]), int(bytes.size()), &state);
    return bytes;
}

} // namespace

// Every byte value comes back, whatever the key, and both directions end
// with the same state; bytes from 0x80 up go through the char* of the
// unscrambling side without desynchronising it.
TEST(GuScrambler, RoundTripOfEveryByte)
{
    const std::vector<unsigned char> plain = EveryByteTwice();
    for (int key : kKeys) {
        std::vector<unsigned char> data = plain;
        int forward = key;
        GuEncryptBytes(data.data(), int(data.size()), &forward);
        EXPECT_NE(data, plain) << "key " << key;
        std::vector<char> back(data.begin(), data.end());
        int backward = key;
        GuDecryptBytes(back.data(), int(back.size()), &backward);
        EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.end()), plain) << "key " << key;
        EXPECT_EQ(forward, backward) << "key " << key;
    }
}

TEST(GuScrambler, NothingToDo)
{
    for (int length : {0, -1, INT_MIN}) {
        unsigned char data[4] = {1, 2, 3, 4};
        int state = 77;
        GuEncryptBytes(data, length, &state);
        GuDecryptBytes(reinterpret_cast<char*>(data), length, &state);
        EXPECT_EQ(state, 77) << "length " << length;
        EXPECT_EQ(Hex(std::string(data, data + 4)), "01 02 03 04") << "length " << length;
    }
}

// A caller that works in pieces either carries the state on (the pieces
// join up) or resets it to the key for each piece, as "#GENCRYPT" does for
// its blocks.
TEST(GuScrambler, PiecesCarryOrResetTheState)
{
    const std::string text = "The memory file scrambles its content block by block.";
    const size_t cut = 17;
    for (int key : kKeys) {
        const std::string whole = Scrambled(text, key);
        std::string pieces = text;
        int state = key;
        GuEncryptBytes(reinterpret_cast<unsigned char*>(&pieces[0]), int(cut), &state);
        GuEncryptBytes(reinterpret_cast<unsigned char*>(&pieces[cut]), int(text.size() - cut), &state);
        EXPECT_EQ(Hex(pieces), Hex(whole)) << "key " << key;

        const std::string reset = Scrambled(text.substr(0, cut), key) + Scrambled(text.substr(cut), key);
        EXPECT_EQ(reset.substr(0, cut), whole.substr(0, cut)) << "key " << key;
        EXPECT_NE(reset.substr(cut), whole.substr(cut)) << "key " << key;

        // Unscrambled with the same resets, the text comes back.
        std::string back = reset;
        int s1 = key, s2 = key;
        GuDecryptBytes(&back[0], int(cut), &s1);
        GuDecryptBytes(&back[cut], int(text.size() - cut), &s2);
        EXPECT_EQ(back, text) << "key " << key;
    }
}

// The constants are part of every scrambled file: these bytes must never
// change, on either system.
TEST(GuScrambler, GoldenVectors)
{
    struct Row {
        int key;
        std::string plain;
        const char* scrambled;
        int finalState;
    };
    const Row rows[] = {
        {5, "#GENCRYPT", "23 A2 5F 95 D2 82 0C A6 C1", -282368532},
        {-1, std::string("\x00\x01\x7F\x80\xFE\xFF", 6), "FF 1B 1A D1 85 38", -1589053697},
        {INT_MAX, "duvuro", "9B BF 8D 21 22 E9", -1486356900},
        {INT_MIN, "duvuro", "64 DB D6 9F 1D D8", 1175886847},
    };
    int i = 0;
    for (const Row& r : rows) {
        int state = r.key;
        std::string data = r.plain;
        GuEncryptBytes(reinterpret_cast<unsigned char*>(&data[0]), int(data.size()), &state);
        EXPECT_EQ(Hex(data), r.scrambled) << "row " << i;
        EXPECT_EQ(state, r.finalState) << "row " << i;
        ++i;
    }
    // The printable form, through its integer conversion.
    char out[12];
    GuEncryptIntegerToString(1234567, 5, out);
    EXPECT_STREQ(out, "658BS^s");
    GuEncryptIntegerToString(4294967295u, INT_MAX, out);
    EXPECT_STREQ(out, "lR");
}

// Printable texts stay within 33 to 126 but for their line feeds, which stay
// where they are, and come back with their spaces; a caret comes back as a
// space (it is the scrambled form of one).
TEST(GuScrambler, PrintableForm)
{
    struct Row {
        const char* text;
        const char* back; // null: the text itself
    };
    const Row rows[] = {
        {"abc", nullptr},
        {"a b  c", nullptr},
        {"Hello, World!", nullptr},
        {"!\"#$%&'()*+,-./0123456789:;<=>?@[\\]_`{|}~", nullptr},
        {"line one\nline two\n\nend", nullptr},
        {"\n", nullptr},
        {"x^y", "x y"},
        {"", nullptr},
    };
    int i = 0;
    for (const Row& r : rows) {
        for (int key : kKeys) {
            std::string text = r.text;
            int state = key;
            const int last = GuEncryptString(&text[0], &state);
            EXPECT_EQ(text.size(), std::strlen(r.text)) << "row " << i;
            for (size_t k = 0; k < text.size(); ++k) {
                const unsigned char c = static_cast<unsigned char>(text[k]);
                if (r.text[k] == '\n')
                    EXPECT_EQ(c, '\n') << "row " << i << " at " << k;
                else
                    EXPECT_TRUE(c >= 33 && c <= 126) << "row " << i << " at " << k << " key " << key;
            }
            EXPECT_EQ(last, text.empty() ? 0 : static_cast<unsigned char>(text.back())) << "row " << i;
            int back = key;
            const int lastBack = GuDecryptString(&text[0], &back);
            EXPECT_EQ(text, r.back ? r.back : r.text) << "row " << i << " key " << key;
            EXPECT_EQ(back, state) << "row " << i << " key " << key;
            // The last character before a caret turns into a space.
            const char* original = r.text;
            const size_t n = std::strlen(original);
            EXPECT_EQ(lastBack, n == 0                   ? 0
                                : original[n - 1] == ' ' ? '^'
                                                         : static_cast<unsigned char>(original[n - 1]))
                << "row " << i;
        }
        ++i;
    }
}

TEST(GuScrambler, IntegerForms)
{
    const unsigned values[] = {0u, 1u, 42u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned v : values) {
        for (int key : kKeys) {
            char text[12];
            GuEncryptIntegerToString(v, key, text);
            for (const char* p = text; *p; ++p)
                EXPECT_TRUE(*p >= 33 && *p <= 126) << v << " key " << key;
            int value = 0;
            EXPECT_EQ(GuDecryptStringToInteger(text, key, &value), 1) << v << " key " << key;
            EXPECT_EQ(value, static_cast<int>(v)) << v << " key " << key;
        }
    }
    // Texts that hold no number give the formatted-input results.
    char empty[] = "";
    int value = 7;
    EXPECT_EQ(GuDecryptStringToInteger(empty, 5, &value), -1);
    EXPECT_EQ(value, 7);
}

// A field padded with spaces is unscrambled up to its first space only; a
// field without one is cut after its length.
TEST(GuScrambler, FieldForms)
{
    for (int key : kKeys) {
        char number[12];
        GuEncryptIntegerToString(90210, key, number);
        std::string field = std::string(number) + "      ";
        int length = int(field.size());
        int k = key;
        int value = 0;
        EXPECT_EQ(GuDecryptStringToIntegerF(&field[0], &length, &k, &value), 1) << "key " << key;
        EXPECT_EQ(value, 90210) << "key " << key;
        EXPECT_EQ(length, int(std::strlen(number)) + 6) << "key " << key;

        // Without a space: cut after length characters (the rest is not
        // part of the field).
        std::string text = "abcdefgh";
        int scrambleState = key;
        GuEncryptString(&text[0], &scrambleState);
        std::string unpadded = text.substr(0, 5) + "XYZ";
        int five = 5;
        int state = key;
        GuDecryptStringF(&unpadded[0], &five, &state);
        EXPECT_STREQ(unpadded.c_str(), "abcde") << "key " << key;

        // An empty field is left alone, its state too.
        char blank[] = "    ";
        int four = 4;
        int untouched = key;
        GuDecryptStringF(blank, &four, &untouched);
        EXPECT_STREQ(blank, "");
        EXPECT_EQ(untouched, key);
    }
}
