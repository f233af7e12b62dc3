/*
 * Checks the signal table in both directions: dbfData writes variable rows as a dBASE-style byte
 * table, and parseDbf and parseCsv turn bytes back into signals. The layout tests compare bytes at
 * fixed offsets, so a change to column order or width has to be carried into the constants below.
 * Other tests join writer and reader, feed hand-made or damaged tables to the readers, and let an
 * outside Python library read the result. Input without a usable header throws KalmetSignalsError,
 * while a single row without a usable identifier is just left out.
 */
#include "interchange/KalmetSignals.h"

#include "ToolFolder.h"
#include "catalog/Cp1250.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 32 bytes of fixed header, 20 column descriptors of 32 bytes and one closing byte: 32 + 640 + 1 =
// 673. The first record starts here.
constexpr std::size_t header = 673;
constexpr std::size_t record = 285;

// A row with known values for most columns. Module 12 becomes the text in UMISTENI, and pin -1
// means no pin, which leaves SVORKA blank. K is held as text, so tests can try spellings that are
// not numbers.
VariableRow row(std::int64_t id, std::string name) {
    VariableRow r;
    r.id = id;
    r.owner = -1;
    r.typ = 4;
    r.index = 510;
    r.rowIndex = 3;
    r.name = std::move(name);
    r.description = "Popis";
    r.k = "0.5";
    r.module = 12;
    r.pin = -1;
    r.info1 = "IN";
    return r;
}

// A fixed instant keeps the written tables the same from run to run; only the date bytes depend on
// it.
std::chrono::system_clock::time_point someDay() {
    return std::chrono::system_clock::from_time_t(1'790'000'000);
}

// The range must lie inside the data, because the iterators are not checked. Tests assert the
// table size first where a wrong length is likely.
Bytes slice(const Bytes& data, std::size_t at, std::size_t length) {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Offsets of the values inside a record of the written table.
constexpr std::size_t idAt = 1;
// The deletion flag takes one byte and the seven integer columns before NAME take four each: 1 +
// 28 = 29.
constexpr std::size_t nameAt = 29;
// NAME and POPIS take 40 + 100 bytes and DATA another 8, so K starts at 177.
constexpr std::size_t kAt = 1 + 28 + 140 + 8;
// After the texts come DATA, K and Q with 8 bytes each, RIGHTS with 4 and UMISTENI with 16, which
// puts SVORKA at 213.
constexpr std::size_t svorkaAt = 1 + 28 + 140 + 24 + 4 + 16;

// The header dates the table by the local calendar: the year since 1900, the month from 1 and the
// day of the month. Noon in mid-month keeps the day clear of any time-zone change.
TEST(KalmetSignalsTest, TheHeaderHoldsTheLocalDate) {
    struct Case {
        int year, month, day;
    };
    // The years tell an offset from 1900 apart from a two-digit year: 2026 must give 126, not 26,
    // and 2105 gives 205, which still fits one byte. December checks that the month is not the
    // zero-based tm_mon.
    for (const Case c : {Case{2026, 7, 15}, Case{1999, 12, 14}, Case{2105, 1, 16}}) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = 12;
        // A negative value lets mktime work out whether daylight saving time applies on that day.
        local.tm_isdst = -1;
        const Bytes data =
            KalmetSignals::dbfData({}, std::chrono::system_clock::from_time_t(std::mktime(&local)));
        EXPECT_EQ(slice(data, 1, 3),
                  (Bytes{static_cast<std::uint8_t>(c.year - 1900),
                         static_cast<std::uint8_t>(c.month), static_cast<std::uint8_t>(c.day)}))
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(KalmetSignalsTest, TableLayoutIsByteExact) {
    const Bytes empty = KalmetSignals::dbfData({}, someDay());
    // The header of 673 bytes is followed directly by the end mark 0x1A, as there are no records.
    ASSERT_EQ(empty.size(), 674U);
    EXPECT_EQ(empty[0], 0x03);
    EXPECT_EQ(slice(empty, 4, 4), (Bytes{0, 0, 0, 0}));
    // Two little-endian 16-bit lengths: 0x02A1 is the header's 673 and 0x011D is the record's 285.
    EXPECT_EQ(slice(empty, 8, 4), (Bytes{0xA1, 0x02, 0x1D, 0x01}));
    EXPECT_EQ(empty[29], 0x1F);
    // A descriptor holds the name padded with zeros to 11 bytes, then the type letter; the column
    // length is at offset 16.
    EXPECT_EQ(slice(empty, 32, 12), (Bytes{'I', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'I'}));
    EXPECT_EQ(empty[32 + 16], 4);
    // Seven descriptors precede NAME, so its own starts at 32 + 7 * 32 = 256.
    EXPECT_EQ(empty[32 + 7 * 32 + 11], 'C');
    EXPECT_EQ(empty[32 + 7 * 32 + 16], 40);
    EXPECT_EQ(empty[672], 0x0D);
    EXPECT_EQ(empty[673], 0x1A);

    // The name is longer than its 40-byte column and must be cut rather than run into POPIS.
    VariableRow first = row(-1, std::string(50, 'x'));
    first.k = "0,5";
    const Bytes one = KalmetSignals::dbfData({first}, someDay());
    // 673 bytes of header, one record of 285 and the end mark make 959.
    ASSERT_EQ(one.size(), 959U);
    EXPECT_EQ(slice(one, 4, 4), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(one[header], 0x20);
    // Integers are stored big-endian with the sign bit flipped: -1 is FF FF FF FF and becomes 7F
    // FF FF FF.
    EXPECT_EQ(slice(one, header + idAt, 4), (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(slice(one, header + idAt + 8, 4), (Bytes{0x80, 0, 0, 0x14})); // DRIVER 20
    EXPECT_EQ(slice(one, header + nameAt, 40), Bytes(40, 'x'));
    // "0,5" is no number text, so K is 1.0.
    EXPECT_EQ(slice(one, header + kAt, 8), (Bytes{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slice(one, header + kAt - 8, 8), Bytes(8, 0)); // DATA has no value
    // Q is a real 0.0 and has its sign bit flipped, which keeps it distinct from the all-zero DATA
    // column.
    EXPECT_EQ(slice(one, header + kAt + 8, 8), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(
        slice(one, header + svorkaAt - 16, 16),
        (Bytes{'1', '2', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(slice(one, header + svorkaAt, 16), Bytes(16, ' '));
    EXPECT_EQ(one.back(), 0x1A);
}

// Doubles are written big-endian so that comparing bytes compares numbers. A positive value gets
// its sign bit set, so 0.5 goes from 3F E0 to BF E0. A negative one has all its bits inverted, so
// -2.0 goes from C0 00 to 3F FF and sorts below.
TEST(KalmetSignalsTest, NumbersSortAsBytes) {
    struct Case {
        const char* k;
        Bytes bytes;
    };
    const Case cases[] = {
        {"0.5", {0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
        {"-2.0", {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"1", {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        VariableRow r = row(1, "a");
        r.k = c.k;
        EXPECT_EQ(slice(KalmetSignals::dbfData({r}, someDay()), header + kAt, 8), c.bytes) << c.k;
    }
    VariableRow r = row(1, "čč");
    r.pin = 7;
    const Bytes data = KalmetSignals::dbfData({r}, someDay());
    EXPECT_EQ(slice(data, header + idAt, 4), (Bytes{0x80, 0, 0, 1}));
    // In Windows-1250 "č" is the single byte E8, so the padding starts at the third byte; UTF-8
    // would take four bytes for the two letters.
    EXPECT_EQ(slice(data, header + nameAt, 3), (Bytes{0xE8, 0xE8, ' '}));
    EXPECT_EQ(data[header + svorkaAt], '7');
}

TEST(KalmetSignalsTest, WrittenTableReadsBack) {
    // A negative identifier and a name with quotes must survive the trip. The helper sets no
    // rights, and they read back as 2.
    const std::vector<VariableRow> rows = {row(1, "Čerpadlo"), row(-5, "Tank \"A\"")};
    const auto signals = KalmetSignals::parseDbf(KalmetSignals::dbfData(rows, someDay()));
    EXPECT_EQ(signals, (std::vector<KalmetSignal>{{1, "Čerpadlo", "Popis", 0.5, 0.0, 2},
                                                  {-5, "Tank \"A\"", "Popis", 0.5, 0.0, 2}}));
}

TEST(KalmetSignalsTest, ReadingSkipsDeletedAndRejectsBrokenTables) {
    Bytes data = KalmetSignals::dbfData({row(1, "a"), row(2, "b")}, someDay());
    // An asterisk in the first byte of a record marks it as deleted, so only the second row is
    // left.
    data[header] = '*';
    const auto signals = KalmetSignals::parseDbf(data);
    ASSERT_EQ(signals.size(), 1U);
    EXPECT_EQ(signals[0].id, 2);

    // The count now promises three records where the data holds two.
    Bytes overDeclared = data;
    overDeclared[4] = 3;
    Bytes noId = data;
    noId[32] = 'X';
    // Bytes 10 and 11 hold the record length. Zero would never advance through the data, and 10 is
    // shorter than the columns need.
    Bytes zeroRecord = data;
    zeroRecord[10] = zeroRecord[11] = 0;
    Bytes shortRecord = data;
    shortRecord[10] = 10;
    shortRecord[11] = 0;
    // The largest 32-bit count times 285 no longer fits 32 bits, so the size check must not wrap
    // around.
    Bytes hugeCount = data;
    hugeCount[4] = hugeCount[5] = hugeCount[6] = hugeCount[7] = 0xFF;
    for (const Bytes& broken :
         {overDeclared, noId, zeroRecord, shortRecord, hugeCount, slice(data, 0, 32), Bytes{}}) {
        EXPECT_THROW(KalmetSignals::parseDbf(broken), KalmetSignalsError);
    }

    // An ID column holding doubles gives no integer, so no signals.
    Bytes doubleId = KalmetSignals::dbfData({row(1, "a")}, someDay());
    // Offset 11 of the first descriptor is the type and offset 16 the length. ID grows from 4 to 8
    // bytes and OWNER drops from 4 to 0, so the table itself stays valid and the result is empty
    // instead of an exception.
    doubleId[32 + 11] = 'O';
    doubleId[32 + 16] = 8;
    doubleId[32 + 32 + 16] = 0; // OWNER shrinks so the record length still fits
    EXPECT_TRUE(KalmetSignals::parseDbf(doubleId).empty());
}

TEST(KalmetSignalsTest, ReadsTextAndLittleEndianColumns) {
    // A hand-made table: ID as text, NAME text, K as a little-endian double ("B").
    Bytes data(32, 0);
    data[0] = 3;
    data[4] = 2;
    // Descriptors are appended in call order, which must match the order in which record() writes
    // the values.
    const auto column = [&](std::string name, char type, std::uint8_t length) {
        Bytes d(32, 0);
        std::copy(name.begin(), name.end(), d.begin());
        d[11] = static_cast<std::uint8_t>(type);
        d[16] = length;
        data.insert(data.end(), d.begin(), d.end());
    };
    // The lower-case "id" and the mixed-case "Name" show that column names match regardless of
    // case.
    column("id", 'N', 4);
    column("Name", 'C', 8);
    column("K", 'B', 8);
    data.push_back(0x0D);
    const std::size_t headerLength = data.size();
    // 32 + 3 * 32 + 1 = 129 fits one byte, so the high byte can stay zero.
    data[8] = static_cast<std::uint8_t>(headerLength);
    // One flag byte, 4 for the identifier, 8 for the name and 8 for K.
    data[10] = 21;
    const auto record = [&](std::string id, std::string name, double k) {
        data.push_back(' ');
        // The identifier is padded with spaces and the name with zero bytes; the reader has to
        // drop both.
        id.resize(4, ' ');
        name.resize(8, '\0');
        data.insert(data.end(), id.begin(), id.end());
        data.insert(data.end(), name.begin(), name.end());
        const auto bits = std::bit_cast<std::uint64_t>(k);
        for (int i = 0; i < 8; ++i) {
            data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    };
    // The literal is split after \xC8 because a hex escape would otherwise swallow the following
    // "e" as another digit.
    record(" 42",
           "\t\xC8"
           "ep ",
           0.25); // Windows-1250 text, trimmed
    // An identifier that is no number drops the record, although the header counts it.
    record("x", "skip", 1.0);
    EXPECT_EQ(KalmetSignals::parseDbf(data),
              (std::vector<KalmetSignal>{{42, "Čep", "", 0.25, 0.0, 0}}));
}

TEST(KalmetSignalsTest, CsvReadsColumnsByHeader) {
    struct Case {
        std::string text;
        std::vector<KalmetSignal> signals;
    };
    // The cases mix separators, line ends and header spellings. A decimal comma is accepted in K
    // here, and a missing K reads as 1.0. With two NAME columns the first one wins, \v and \f end
    // a line too, and " 8" with its leading space is no identifier.
    const Case cases[] = {
        {"ID;NAME;K\r\n5;Tank;0,25\r\nx;Tank\r\n\r\n", {{5, "Tank", "", 0.25, 0.0, 0}}},
        // A line shorter than the header leaves its missing fields empty, taking nothing from
        // the lines before or after it.
        {"ID;NAME;K\n6;Pump;0,5\n5;Tank\n7;Valve;2",
         {{6, "Pump", "", 0.5, 0.0, 0},
          {5, "Tank", "", 1.0, 0.0, 0},
          {7, "Valve", "", 2.0, 0.0, 0}}},
        {"name,id,q,rights,popis\n\"a,b\",+3,-1.5,4,P\n", {{3, "a,b", "P", 1.0, -1.5, 4}}},
        {"ID;NAME;NAME\v7;first;second\f 8;blank id", {{7, "first", "", 1.0, 0.0, 0}}},
        {"\"ID\",\"NAME\"\n9,\"Tank \"\"A\"\"\"\n", {{9, "Tank \"A\"", "", 1.0, 0.0, 0}}},
    };
    for (const Case& c : cases) {
        const Bytes data(c.text.begin(), c.text.end());
        EXPECT_EQ(KalmetSignals::parseCsv(data), c.signals) << c.text;
    }
    // A ";" inside a quoted header name makes ";" the separator, so the header has no ID.
    for (const std::string text : {"", "\n\n", "NAME;K\n1;2", "ID\n1", "ID,\"NA;ME\",NAME\n1,2"}) {
        // An ID column alone is not enough either: "ID" followed by "1" is refused for want of a
        // NAME.
        EXPECT_THROW(KalmetSignals::parseCsv(Bytes(text.begin(), text.end())), KalmetSignalsError)
            << text;
    }
}

// Four bytes of a line make a signal of about a hundred bytes: a table of more signals than the
// bound is refused instead of filling memory. Lines without an identifier are no signals.
TEST(KalmetSignalsTest, CsvTablesBeyondTheSignalBoundAreRefused) {
    // Exactly three lines carry an identifier, so a bound of 3 still passes; neither the "x" line
    // nor the blank one uses it up.
    std::string text = "ID;NAME\n1;a\nx;not a signal\n2;b\n\n3;c\n";
    EXPECT_EQ(KalmetSignals::parseCsv(Bytes(text.begin(), text.end()), 3).size(), 3U);
    text += "4;d";
    EXPECT_THROW(KalmetSignals::parseCsv(Bytes(text.begin(), text.end()), 3), KalmetSignalsError);
}

// An empty line is one empty field, and a trailing separator adds another. Spaces are kept, and
// quotes are removed even in the middle of a field.
TEST(KalmetSignalsTest, CsvFieldsSplitOutsideQuotes) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"", {""}},
        {"a;", {"a", ""}},
        {"\"a;b\";c", {"a;b", "c"}},
        {" a ; b", {" a ", " b"}},
        {"\"It\"\"s\"", {"It\"s"}},
        {"\"\"", {""}},
        {"a\"b\"c;d", {"abc", "d"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KalmetSignals::csvFields(c.line, ';'), c.fields) << c.line;
    }
}

// The variable list doubles quotes inside its quoted fields; its text reads back unchanged.
TEST(KalmetSignalsTest, VariableListTextReadsBack) {
    VariableRow quoted = row(4, "Tank \"A\", levý");
    quoted.description = "Hladina; \"max\"";
    const std::vector<VariableRow> rows = {row(1, "Čerpadlo 1"), quoted};
    // The exported text is UTF-8 and the CSV reader takes Windows-1250 bytes, so it is converted
    // first.
    const std::string text = utf8ToCp1250(VariableExport::text(rows));
    const auto signals = KalmetSignals::parseCsv(Bytes(text.begin(), text.end()));
    EXPECT_EQ(signals, (std::vector<KalmetSignal>{
                           {1, "Čerpadlo 1", "Popis", 0.5, 0.0, 2},
                           {4, "Tank \"A\", levý", "Hladina; \"max\"", 0.5, 0.0, 2}}));
}

// An independent dBASE reader takes our table: header, column names, count and text columns.
TEST(KalmetSignalsTest, DbfreadReadsTheTable) {
    const ToolFolder folder("dbf");
    folder.write("signals.dbf",
                 KalmetSignals::dbfData({row(1, "Čerpadlo"), row(2, "Tank")}, someDay()));
    // Its "I" and "O" columns follow another dialect, so only the text columns are compared.
    folder.write(
        "read.py",
        std::string("import dbfread\n"
                    "t=dbfread.DBF('signals.dbf',encoding='cp1250',char_decode_errors='strict',"
                    "parserclass=type('P',(dbfread.FieldParser,),{'parseI':lambda s,f,d:0,"
                    "'parseO':lambda s,f,d:0}))\n"
                    "open('out.txt','w',encoding='utf-8').write(' '.join(t.field_names)+'\\n'+"
                    "'\\n'.join(r['NAME']+'|'+r['UMISTENI'] for r in t)+'\\n')\n"));
    // This needs python3 with the dbfread module installed; if the script fails, the test stops
    // before reading its output.
    ASSERT_EQ(folder.run("/usr/bin/python3 read.py"), 0);
    const std::string text = folder.read("out.txt");
    EXPECT_EQ(text, "ID OWNER DRIVER TYP INDEX ROWINDEX COLINDEX NAME POPIS DATA K Q RIGHTS "
                    "UMISTENI SVORKA INFO1 INFO2 INFO3 K_ADR Q_ADR\n"
                    "Čerpadlo|12\nTank|12\n");
}

} // namespace
} // namespace tarvik
