// Archive indexes: a hand-built KVA index read field by field, every way of cutting it short,
// names at and past their limit, lying counts and offsets; the writer; name normalisation;
// the hash index's order and its handling of names that only normalise alike.
#include "archive/kva_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_index.h"

namespace kv {
namespace {

void Be(std::vector<uint8_t>& out, uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Name(std::vector<uint8_t>& out, std::string_view name) {
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(0);
}

// Two entries: "a.txt" stored (3 bytes "abc"), "B\C.bmp" LZSS (2 bytes, 9 unpacked).
// The index takes 6 + 19 + 21 = 46 bytes; entry one ends at byte 25.
std::vector<uint8_t> HandBuiltArchive(size_t leading = 0) {
  std::vector<uint8_t> a(leading, 0x77);
  Be(a, 2, 2);
  Be(a, 46, 4);
  Name(a, "a.txt");
  a.push_back(0);
  Be(a, 0, 4);
  Be(a, 3, 4);
  Be(a, 3, 4);
  Name(a, "B\\C.bmp");
  a.push_back(2);
  Be(a, 3, 4);
  Be(a, 2, 4);
  Be(a, 9, 4);
  for (char c : std::string("abc\x12\x34")) a.push_back(static_cast<uint8_t>(c));
  return a;
}

TEST(KvaIndex, ReadsEveryFieldWithAbsoluteOffsets) {
  for (size_t leading : {0u, 1u, 3u}) {
    auto file = HandBuiltArchive(leading);
    ParsedArchive p = ParseKvaIndex(file, static_cast<uint32_t>(leading));
    ASSERT_FALSE(p.damaged);
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].name, "a.txt");
    EXPECT_EQ(p.entries[0].compression, 0);
    EXPECT_EQ(p.entries[0].offset, 46u);  // data base + 0, without the leading bytes
    EXPECT_EQ(p.entries[0].stored_length, 3u);
    EXPECT_EQ(p.entries[1].name, "B\\C.bmp");
    EXPECT_EQ(p.entries[1].compression, 2);
    EXPECT_EQ(p.entries[1].offset, 49u);
    EXPECT_EQ(p.entries[1].stored_length, 2u);
    EXPECT_EQ(p.entries[1].unpacked_length, 9u);
    auto data = EntryBytes(file, static_cast<uint32_t>(leading), p.entries[0].offset, 3);
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
  }
}

TEST(KvaIndex, EveryCutInsideTheIndexDamagesItAndKeepsTheCompleteEntries) {
  const auto file = HandBuiltArchive();
  for (size_t cut = 0; cut < 46; ++cut) {
    std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
    ParsedArchive p = ParseKvaIndex(part, 0);
    EXPECT_TRUE(p.damaged) << "cut at " << cut;
    EXPECT_EQ(p.entries.size(), cut >= 25 ? 1u : 0u) << "cut at " << cut;
  }
  // Leading bytes beyond the end of the file.
  EXPECT_TRUE(ParseKvaIndex(std::vector<uint8_t>{1, 2}, 3).damaged);
}

TEST(KvaIndex, NamesMayHave255BytesButNotMoreOrNoEnd) {
  auto archive_with_name = [](const std::string& name, bool terminated) {
    std::vector<uint8_t> a;
    Be(a, 1, 2);
    Be(a, 0, 4);
    a.insert(a.end(), name.begin(), name.end());
    if (terminated) {
      a.push_back(0);
      a.insert(a.end(), 13, 0);
    }
    return a;
  };
  ParsedArchive ok = ParseKvaIndex(archive_with_name(std::string(255, 'n'), true), 0);
  EXPECT_FALSE(ok.damaged);
  ASSERT_EQ(ok.entries.size(), 1u);
  EXPECT_EQ(ok.entries[0].name.size(), 255u);
  EXPECT_TRUE(ParseKvaIndex(archive_with_name(std::string(256, 'n'), true), 0).damaged);
  EXPECT_TRUE(ParseKvaIndex(archive_with_name(std::string(40, 'n'), false), 0).damaged);
}

TEST(KvaIndex, LyingCountsAndOffsetsStayInsideTheFile) {
  auto file = HandBuiltArchive();
  file[0] = 0xFF;  // 65535 entries promised, two present
  file[1] = 0xFF;
  ParsedArchive p = ParseKvaIndex(file, 0);
  EXPECT_TRUE(p.damaged);
  EXPECT_EQ(p.entries.size(), 2u);
  EXPECT_LT(p.entries.capacity(), 65535u);

  EXPECT_TRUE(EntryBytes(file, 0, 1000, 5).empty());
  EXPECT_TRUE(EntryBytes(file, 0, UINT64_MAX - 1, 5).empty());
  EXPECT_TRUE(EntryBytes(file, 3, file.size() - 3, 5).empty());
  EXPECT_EQ(EntryBytes(file, 0, 49, UINT32_MAX).size(), 2u);  // cut at the end of the file
}

TEST(SimpleArchive, ReadsNamesOffsetsAndLengths) {
  auto bytes = BuildSimpleArchive({{"x.txt", "hello"}, {"Dir\\Y.dat", "yy"}});
  ParsedArchive p = ParseSimpleArchive(bytes);
  ASSERT_FALSE(p.damaged);
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[1].name, "Dir\\Y.dat");
  auto data = EntryBytes(bytes, 0, p.entries[1].offset, p.entries[1].stored_length);
  EXPECT_EQ(std::string(data.begin(), data.end()), "yy");
  bytes.resize(bytes.size() - 2 - 5 - 4);  // into the second entry's numbers
  p = ParseSimpleArchive(bytes);
  EXPECT_TRUE(p.damaged);
  EXPECT_EQ(p.entries.size(), 1u);
}

TEST(KvaWriter, WritesWhatTheReaderReadsAndRefusesNamesTheFormatCannotHold) {
  std::vector<KvaEntryToWrite> entries = {
      {"one.txt", Compression::kStored, {'1'}, 1},
      {"two\\2.bmp", Compression::kSpb, {9, 9, 9}, 70},
  };
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(BuildKva(entries, 2, out, error)) << error;
  ParsedArchive p = ParseKvaIndex(out, 2);
  ASSERT_FALSE(p.damaged);
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[1].name, "two\\2.bmp");
  EXPECT_EQ(p.entries[1].compression, 1);
  EXPECT_EQ(p.entries[1].unpacked_length, 70u);
  auto data = EntryBytes(out, 2, p.entries[1].offset, p.entries[1].stored_length);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), (std::vector<uint8_t>{9, 9, 9}));

  entries.push_back({std::string(256, 'x'), Compression::kStored, {}, 0});
  EXPECT_FALSE(BuildKva(entries, 0, out, error));
}

TEST(ResourceNames, NormalisingLowerCasesEveryByteOrOnlySingleByteCharacters) {
  EXPECT_EQ(NormalizeResourceName("BG/Title.BMP"), "bg\\title.bmp");
  // ア is 83 41: its second byte is "A".
  EXPECT_EQ(NormalizeResourceName("\x83\x41/X"), "\x83\x61\\x");
  EXPECT_EQ(NormalizeResourceNameKeepingDoubleBytes("\x83\x41/X"), "\x83\x41\\x");
  // 表 is 95 5C: its second byte is "\", which stays.
  EXPECT_EQ(NormalizeResourceNameKeepingDoubleBytes("\x95\x5C/A"), "\x95\x5C\\a");
}

// Short names live in their entries, long ones beside them; both kinds are in the table.
std::string IndexName(int i) {
  return (i % 3 ? "bg\\pic" : "voice\\chapter_three\\long_line_") + std::to_string(i) + ".bmp";
}

TEST(ArchiveIndexTable, FindsEveryNameAndTheFirstAddedOfEqualNames) {
  ArchiveIndex index;
  for (int i = 0; i < 20000; ++i) {
    IndexedEntry e;
    e.offset = static_cast<uint64_t>(i);
    e.stored_name = "unused";
    index.Add(IndexName(i), e);
  }
  IndexedEntry later;
  later.archive = 3;
  later.offset = 999999;
  index.Add(IndexName(5), later);
  index.Add(IndexName(6), later);
  for (int i = 0; i < 20000; ++i) {
    const std::string name = IndexName(i);
    const IndexedEntry* e = index.Find(name, name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->offset, static_cast<uint64_t>(i));  // for 5 and 6 not the later one
  }
  EXPECT_EQ(index.size(), 20002u);
  EXPECT_EQ(index.Find(IndexName(20000), IndexName(20000)), nullptr);
  EXPECT_EQ(index.Find("bg\\pic", "bg\\pic"), nullptr);
  EXPECT_EQ(index.Find("", ""), nullptr);
}

TEST(ArchiveIndexTable, NamesThatOnlyNormaliseAlikeFindTheirOwnEntry) {
  // ア.txt (83 41) and ヂ.txt (83 61) both normalise to 83 61 ".txt".
  const std::string a = "\x83\x41.txt", di = "\x83\x61.txt";
  ArchiveIndex index;
  IndexedEntry first, second;
  first.stored_name = a;
  first.archive = 0;
  second.stored_name = di;
  second.archive = 1;
  index.Add(NormalizeResourceName(a), first);
  index.Add(NormalizeResourceName(di), second);
  EXPECT_EQ(index.Find(NormalizeResourceName(di), di)->archive, 1);
  EXPECT_EQ(index.Find(NormalizeResourceName(a), a)->archive, 0);
  // Alone, either spelling still finds the one stored (archives made by tools that
  // lower-cased every byte rely on it).
  ArchiveIndex only;
  only.Add(NormalizeResourceName(di), second);
  EXPECT_EQ(only.Find(NormalizeResourceName(a), a)->archive, 1);
}

}  // namespace
}  // namespace kv
