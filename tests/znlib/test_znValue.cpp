// Typed values: parsing, printing, copying and releasing through each class, with the
// numbered errors of unacceptable texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "services_fixture.h"
#include "win32/crt.h"
#include "znlib/znErr.h"
#include "znlib/znValue.h"

namespace fs = std::filesystem;

namespace {

using svc::Platform;

// Takes the target vector through the untyped data pointer. Each piece is copied into a string, so
// the text need not outlive the call.
int Collect(void *data, const char *text) {
  static_cast<std::vector<std::string> *>(data)->push_back(text);
  return 1;
}

// The pieces a print writes.
std::vector<std::string> Pieces(znValueTypeT *type, znValueT v, int *result = nullptr) {
  std::vector<std::string> out;
  const int r = znValuePrint(type, v, Collect, &out);
  // The count returned by the print is optional, since most callers want only the text.
  if (result) *result = r;
  return out;
}

std::string Printed(znValueTypeT *type, znValueT v) {
  std::string all;
  for (const std::string &p : Pieces(type, v)) all += p;
  return all;
}

// Parses TEXT (a private copy, so that types may change it) and returns the raise, if any.
svc::Raised Parse(znValueTypeT *type, const std::string &text, znValueT *value) {
  // The copy is gone when the function returns, so a value that is read afterwards must have
  // storage of its own.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  return svc::CatchRaise([&] { *value = znValueParse(type, copy.data()); });
}

struct Case {
  znValueTypeT *type;
  const char *text;
  // Compared directly with the parsed value, so it suits only types whose value is the number
  // itself and not an address.
  long value;      // for word types
  int32_t raises;  // 0: accepted
};

class ZnValue : public ::testing::Test {
 protected:
  void SetUp() override { svc::LibraryAdir(); }
};

TEST_F(ZnValue, WordTypes) {
  // 1400 marks a text that is no number, 1401 a number out of range, 1404 an unknown name and 1405
  // an ambiguous one. Fractions are cut towards zero (-1.9 gives -1), an empty text is 0, and the
  // lowest 32-bit integer is refused while the one above it is accepted.
  const Case cases[] = {
      {&znPositiveIntVT, "0", 0, 1401},
      {&znPositiveIntVT, "1k", 1000, 0},
      {&znIntVT, "-2147483648", 0, 1401},
      {&znIntVT, "-2147483647", -2147483647, 0},
      {&znIntVT, "12abc", 0, 1400},
      {&znIntVT, "1.9", 1, 0},
      {&znIntVT, "-1.9", -1, 0},
      {&znIntVT, "", 0, 0},
      {&znCharVT, "1023", 1023, 0},
      {&znCharVT, "1024", 0, 1401},
      {&znCharVT, "a", 0, 1400},
      {&znUnsignedIntVT, "-1", 0, 1401},
      {&znIntVT, "nan", 0, 1400},
      {&znYesNoVT, "y", 1, 0},
      {&znIntVT, "0x1f", 0, 1400},
      {&znIntVT, "inf", 0, 1400},
      {&znIntVT, "-infinity", 0, 1400},
      {&znIntVT, "1e99", 0, 1401},
      {&znYesNoVT, "YE", 1, 0},
      {&znYesNoVT, "yes", 1, 0},
      {&znYesNoVT, " Yes ", 1, 0},
      {&znYesNoVT, "1", 1, 0},
      {&znYesNoVT, "n", 0, 0},
      {&znYesNoVT, "0", 0, 0},
      {&znYesNoVT, "2", 0, 1404},
      {&znYesNoVT, "maybe", 0, 1404},
      {&znErrSevVT, "internal", 5, 0},
      {&znErrCntxVT, "status", 1, 0},
      {&znErrCntxVT, "s", 0, 1405},
      {&znOnOffVT, "o", 0, 1405},
      {&znTrueFalseVT, "t", 1, 0},
      {&znErrStyleVT, "VERB", 1, 0},
  };
  for (const Case &c : cases) {
    // No accepted case expects -99, so a parse that stored nothing would show.
    znValueT v = -99;
    const svc::Raised r = Parse(c.type, c.text, &v);
    SCOPED_TRACE(std::string(c.type->name) + " \"" + c.text + "\"");
    EXPECT_EQ(r.number, c.raises) << r.message;
    if (!c.raises) {
      EXPECT_EQ(v, c.value);
      // The library also records the value of the latest parse, so this must be checked before the
      // next one runs.
      EXPECT_EQ(znVTLastValue, c.value);
    }
  }
}

TEST_F(ZnValue, RangeErrorsNameTheLimits) {
  znValueT v;
  const svc::Raised yn = Parse(&znYesNoVT, "2", &v);
  EXPECT_NE(yn.message.find("No, Yes"), std::string::npos) << yn.message;
  const svc::Raised ch = Parse(&znCharVT, "2000", &v);
  EXPECT_NE(ch.message.find("0 to 1023"), std::string::npos) << ch.message;
  // The limits are inclusive, so 11 is the first value refused. The type refers to this data by
  // address, so it must live as long as the type is used.
  znVTInt64DataT small = {0, 10};
  znValueTypeT smallVT = {"small", &znInt64VC, &small, 1};
  const svc::Raised i64 = Parse(&smallVT, "11", &v);
  EXPECT_EQ(i64.number, 1420);
  EXPECT_NE(i64.message.find("0 to 10"), std::string::npos) << i64.message;
}

TEST_F(ZnValue, AbbreviationsPreferExactNames) {
  // The first name is the beginning of the second. "status" equals the first apart from case and
  // wins although it also begins the other; "statusl" fits only the second; "stat" fits both and
  // is ambiguous.
  const char *const names[] = {"Status", "StatusLine"};
  znVTEnumDataT data = {2, names};
  znValueTypeT type = {"statusVT", &znEnumVC, &data, 1};
  znValueT v = -1;
  EXPECT_FALSE(Parse(&type, "status", &v).raised);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(Parse(&type, "statusl", &v).raised);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(Parse(&type, "stat", &v).number, 1405);
  EXPECT_EQ(Printed(&type, 1), "StatusLine");
  // A value without a name prints as its number between question marks.
  EXPECT_EQ(Printed(&znYesNoVT, 9), "?9?");
}

TEST_F(ZnValue, FlagSets) {
  // Each name stands for one bit by its position: A is 1, B is 2, C is 4. "A+C" gives 5, names and
  // numbers may be mixed ("2+a" gives 3), and 8 lies beyond the highest sum, 7.
  const char *const names[] = {"A", "B", "C"};
  znVTEnumDataT data = {3, names};
  znValueTypeT type = {"abcVT", &znFlagsVC, &data, 1};
  const Case cases[] = {
      {&type, "A+C", 5, 0}, {&type, "a | b", 3, 0},  {&type, "8", 0, 1407}, {&type, "6", 6, 0},
      {&type, "", 0, 0},    {&type, "A D", 0, 1404}, {&type, "2+a", 3, 0},
  };
  for (const Case &c : cases) {
    znValueT v = -1;
    const svc::Raised r = Parse(c.type, c.text, &v);
    EXPECT_EQ(r.number, c.raises) << c.text;
    if (!c.raises) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int result = -1;
  // The separator is a piece of its own, yet the result is 2: it matches the names printed, not
  // the three pieces.
  EXPECT_EQ(Pieces(&type, 5, &result), (std::vector<std::string>{"A", " + ", "C"}));
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(Pieces(&type, 0, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST_F(ZnValue, NumberObjects) {
  znValueT v = 0;
  ASSERT_FALSE(Parse(&znFloatVT, "1meg", &v).raised);
  // The value is the address of a double, so each parsed or copied value has to be released.
  EXPECT_EQ(*reinterpret_cast<double *>(v), 1e6);
  EXPECT_EQ(Printed(&znFloatVT, v), "1e6");
  znValueT copy = znValueCopy(&znFloatVT, v);
  EXPECT_NE(copy, v);
  EXPECT_EQ(*reinterpret_cast<double *>(copy), 1e6);
  znValueRelease(&znFloatVT, v);
  znValueRelease(&znFloatVT, copy);
  // Only decimal numbers: hexadecimal, infinities and not-a-numbers are texts, not numbers.
  const struct {
    const char *text;
    int32_t number;
  } bad[] = {{"", 1402},    {"1x", 1402},  {"-1", 1403},       {"1e400", 1403},
             {"nan", 1402}, {"inf", 1402}, {"infinity", 1402}, {"0x10", 1402}};
  for (const auto &b : bad)
    EXPECT_EQ(Parse(&znPositiveFloatVT, b.text, &v).number, b.number) << b.text;
  // The lowest 64-bit integer is accepted here, unlike the lowest 32-bit one for znIntVT.
  ASSERT_FALSE(Parse(&znInt64VT, "-9223372036854775808", &v).raised);
  EXPECT_EQ(*reinterpret_cast<int64_t *>(v), INT64_MIN);
  EXPECT_EQ(Printed(&znInt64VT, v), "-9223372036854775808");
  znValueRelease(&znInt64VT, v);
  EXPECT_EQ(Parse(&znInt64VT, "12x", &v).number, 1400);
  // Texts beyond the 64-bit range are out of range, not wrapped into it.
  for (const char *big : {"9223372036854775808", "-9223372036854775809", "18446744073709551617",
                          "99999999999999999999999"})
    EXPECT_EQ(Parse(&znInt64VT, big, &v).number, 1420) << big;
  // The largest value still parses; the first refused one above is greater by just 1.
  // 18446744073709551617 would have become 1 if it had wrapped.
  ASSERT_FALSE(Parse(&znInt64VT, "9223372036854775807", &v).raised);
  EXPECT_EQ(*reinterpret_cast<int64_t *>(v), INT64_MAX);
  znValueRelease(&znInt64VT, v);
  EXPECT_EQ(znFloatVT.cls->kind, ZN_VALUE_OBJECT);
  EXPECT_EQ(znIntVT.cls->kind, ZN_VALUE_WORD);
}

TEST_F(ZnValue, Strings) {
  // A writable array is needed because the upper-case type folds the caller's text in place.
  char text[] = "MixEd";
  znValueT v = znValueParse(&znStringUpperVT, text);
  EXPECT_STREQ(text, "MIXED");  // the caller's text is changed in place
  EXPECT_STREQ(reinterpret_cast<char *>(v), "MIXED");
  znValueT copy = znValueCopy(&znStringUpperVT, v);
  EXPECT_NE(copy, v);
  EXPECT_EQ(Printed(&znStringVT, copy), "MIXED");
  // Values of the folding types can be released through znStringVT, since they are stored in the
  // same way.
  znValueRelease(&znStringVT, v);
  znValueRelease(&znStringVT, copy);
  char lower[] = "MixEd";
  v = znValueParse(&znStringLowerVT, lower);
  EXPECT_STREQ(reinterpret_cast<char *>(v), "mixed");
  znValueRelease(&znStringVT, v);
  const svc::Raised r = Parse(&znStringNotEmptyVT, "", &v);
  EXPECT_EQ(r.number, 1408);
  EXPECT_NE(r.message.find("znStringNotEmptyVT"), std::string::npos) << r.message;
  // These types keep the blanks on both sides of the text.
  for (znValueTypeT *t : {&znStringRestOfLineVT, &znStringRestOfLine1VT, &znStringConstVT}) {
    ASSERT_FALSE(Parse(t, " as is ", &v).raised);
    EXPECT_STREQ(reinterpret_cast<char *>(v), " as is ");
    znValueRelease(t, v);
  }
}

class ZnValueFiles : public ZnValue {
 protected:
  void SetUp() override {
    ZnValue::SetUp();
    host_ = tolven::test::FreshDir("values");
    dir_ = Platform(host_);
    // The relative names in the tests resolve against the current directory, which belongs to the
    // whole process. It takes the path in the platform's form, while files are made through the
    // host path.
    ASSERT_EQ(_chdir(dir_.c_str()), 0);
    ASSERT_TRUE(tolven::test::WriteFile(host_ + "/in.txt", "data"));
    fs::create_directories(host_ + "/sub");
  }
  std::string host_, dir_;
};

TEST_F(ZnValueFiles, NamesAndValidations) {
  // The text is a std::string because one case builds a name of 255 characters, which is too long
  // to be accepted.
  struct FileCase {
    znValueTypeT *type;
    std::string text;
    int32_t raises;
  } cases[] = {
      {&znFileNameVT, "C:\\x\\file.txt", 0},
      {&znFileNameVT, "sub\\", 1415},
      {&znFileNameVT, "a b.txt", 1415},
      {&znFileNameVT, "file.tar.gz", 1415},
      {&znFileNameVT, "", 1415},
      {&znFileNameVT, std::string(255, 'f'), 1415},
      {&znFileNameVT, "ok_(1)~.c", 0},
      {&znFileReadVT, "in.txt", 0},
      {&znFileReadVT, "missing.txt", 1414},
      {&znFileReadVT, "sub", 1414},
      {&znFileReadWriteVT, "in.txt", 0},
      {&znFileReadWriteVT, "new.txt", 0},
      {&znFileReadWriteVT, "no\\dir.txt", 1417},
      {&znDirVT, "sub", 0},
      {&znDirVT, "in.txt", 1418},
      {&znDirWriteVT, "sub", 0},
      {&znDirWriteVT, "nowhere", 1419},
      {&znFileWriteVT, "in.txt", 0},
      {&znFileWriteVT, "fresh.txt", 0},
      {&znFileWriteVT, "no\\out.txt", 1416},
  };
  // The cases share one directory, so a file left by one check could change the outcome of a later
  // one.
  for (const FileCase &c : cases) {
    znValueT v = 0;
    const svc::Raised r = Parse(c.type, c.text, &v);
    SCOPED_TRACE(std::string(c.type->name) + " \"" + c.text.substr(0, 40) + "\"");
    EXPECT_EQ(r.number, c.raises) << r.message;
    if (!c.raises) {
      // Copied before the release frees it. An accepted relative name comes back as a full path,
      // as its first three characters show.
      const std::string value = reinterpret_cast<char *>(v);
      EXPECT_EQ(value.substr(0, 3), "C:\\");
      znValueRelease(c.type, v);
    }
  }
  // The checks leave nothing behind.
  EXPECT_FALSE(fs::exists(host_ + "/new.txt"));
  EXPECT_FALSE(fs::exists(host_ + "/fresh.txt"));
  // The check for a writable directory must not leave a trial file in it.
  EXPECT_TRUE(fs::is_empty(host_ + "/sub"));
  // Still the four bytes of "data": testing whether a file can be written must not truncate it.
  EXPECT_EQ(fs::file_size(host_ + "/in.txt"), 4u);
}

TEST_F(ZnValueFiles, UnreadableFileIsNotOpenedForWriting) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  ASSERT_TRUE(tolven::test::WriteFile(host_ + "/secret.txt", "keep"));
  // Mode 0200 lets the owner write but not read, so a check that tried only writing would accept
  // the file.
  chmod((host_ + "/secret.txt").c_str(), 0200);
  znValueT v;
  EXPECT_EQ(Parse(&znFileReadWriteVT, "secret.txt", &v).number, 1417);
  chmod((host_ + "/secret.txt").c_str(), 0600);
  // The content has the length of "keep", so the refused check did not empty the file.
  EXPECT_EQ(fs::file_size(host_ + "/secret.txt"), 4u);
}

TEST_F(ZnValue, WordLists) {
  znValueT v = 0;
  // Words are split at blanks and tabs; quotes keep "b c" together and preserve an empty word, and
  // a backslash makes the quote in the last word plain.
  ASSERT_FALSE(Parse(&znStrArrayVT, "a \"b c\"\td \"\" e\\\"f", &v).raised);
  auto **words = reinterpret_cast<char **>(v);
  std::vector<std::string> got;
  // The array ends with a null pointer; no count is stored beside it.
  for (int i = 0; words[i]; ++i) got.push_back(words[i]);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b c", "d", "", "e\"f"}));
  // The whole list is written as one piece, quoted again where needed and with single blanks, so
  // the tab of the input does not return.
  EXPECT_EQ(Pieces(&znStrArrayVT, v), std::vector<std::string>{"a \"b c\" d \"\" e\\\"f"});
  znValueT copy = znValueCopy(&znStrArrayVT, v);
  EXPECT_NE(copy, v);
  // The copy is a separate array, so it is compared by its printed form and released on its own.
  EXPECT_EQ(Printed(&znStrArrayVT, copy), Printed(&znStrArrayVT, v));
  znValueRelease(&znStrArrayVT, v);
  znValueRelease(&znStrArrayVT, copy);
}

TEST_F(ZnValue, ByteBlocks) {
  znValueT v = 0;
  ASSERT_FALSE(Parse(&znByteBlockVT, "hello", &v).raised);
  // At most 20 bytes are shown, and the dots follow even when nothing was left out.
  EXPECT_EQ(Printed(&znByteBlockVT, v), "5 bytes: hello...");
  auto *block = reinterpret_cast<znByteBlockT *>(v);
  // Copying hands back the same block and raises its reference count, so each copy still needs its
  // own release.
  EXPECT_EQ(znValueCopy(&znByteBlockVT, v), v);
  EXPECT_EQ(block->refs, 2);
  znValueRelease(&znByteBlockVT, v);
  // Reading the count is possible only because one reference remains; the next release gives up
  // the block.
  EXPECT_EQ(block->refs, 1);
  znValueRelease(&znByteBlockVT, v);
  ASSERT_FALSE(Parse(&znByteBlockVT, std::string(40, 'z'), &v).raised);
  EXPECT_EQ(Printed(&znByteBlockVT, v), "40 bytes: " + std::string(20, 'z') + "...");
  znValueRelease(&znByteBlockVT, v);
}

TEST_F(ZnValue, ObjectsThatPrintThemselves) {
  // Here a type is itself the value, and it prints as its name.
  EXPECT_EQ(Printed(&znTypespecVT, reinterpret_cast<znValueT>(&znIntVT)), "znIntVT");
  EXPECT_EQ(znValueCopy(&znTypespecVT, reinterpret_cast<znValueT>(&znIntVT)),
            reinterpret_cast<znValueT>(&znIntVT));
  EXPECT_EQ(znIntVT.refs, 2);
  znValueRelease(&znTypespecVT, reinterpret_cast<znValueT>(&znIntVT));
  // The type is shared by the whole program, so the test must bring its count back to 1.
  EXPECT_EQ(znIntVT.refs, 1);
  char text[] = "anything";
  // The type cannot be parsed from text: the result is 0 and no error is raised.
  EXPECT_EQ(znValueParse(&znTypespecVT, text), 0);

  znErrT *e = znErrCreate(nullptr, "src", 0, ZN_SEV_WARNING, "careful");
  const znValueT ev = reinterpret_cast<znValueT>(e);
  EXPECT_EQ(Printed(&znErrVT, ev), znErrGetText(e));
  EXPECT_EQ(znValueCopy(&znErrVT, ev), ev);
  EXPECT_EQ(znErrGetRefs(e), 2);
  znValueRelease(&znErrVT, ev);
  EXPECT_EQ(znErrGetRefs(e), 1);
  // Gives up the reference held since the error was created, so e must not be used afterwards.
  znValueRelease(&znErrVT, ev);

  // The value is the address of a struct whose first member is the text to print, so text has to
  // stay first.
  struct Named {
    const char *text;
    int other;
  } named = {"by reference", 3};
  EXPECT_EQ(Printed(&znPrefVT, reinterpret_cast<znValueT>(&named)), "by reference");
  for (znValueTypeT *t : {&znVoidVT, &znCallbackVT, &znAnyVT}) {
    // These types have no class behind them, so code that handles types in general must check for
    // null before it uses one.
    EXPECT_EQ(t->cls, nullptr);
    EXPECT_EQ(t->refs, 1);
  }
}

}  // namespace
