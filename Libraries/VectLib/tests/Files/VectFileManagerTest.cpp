// File-type detection, archive unpacking and save dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../WinLib/tests/TempEnvironment.h"
#include "DrillWriterTestSupport.h"
#include "Process.h"
#include "ServiceFrame.h"
#include "VectAiFileManager.h"
#include "VectFileManager.h"
#include "VectFileTestSupport.h"
#include "VectManager.h"

namespace fs = std::filesystem;

namespace {

using lumitra::testing::TTempEnvironment;
using vect_file_test::WriteBytes;

// Every fixture path below is built by appending a relative name to this, so the trailing slash is
// needed.
const std::string TestData = std::string(LUMITRA_TEST_DATA) + "/";
const std::string FileTypeData = TestData + "filetype/";

// A minimal RS-274X file with CRLF line ends; its format statement X24Y24 gives the 2 integer and
// 4 decimal digits that the detection rows expect in M and N.
const std::string Rs274x = "%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.0100*%\r\nD10*\r\nX0Y0D03*\r\nM02*\r\n";

// Reduces full paths to bare file names and sorts them, so unpacked lists compare the same
// whatever folder they landed in and whatever order unpacking produced.
std::vector<std::string> Names(const std::vector<std::string>& aFiles) {
  std::vector<std::string> names;
  for (const std::string& f : aFiles) names.push_back(fs::path(f).filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets fresh temporary Work, Root and Data folders from env and a reference to the
// shared file manager, which is given back when the fixture ends.
class VectFileManagerTest : public ::testing::Test {
 protected:
  TTempEnvironment env;
  lumitra::TServiceRef<TVectFileManager> fm;
  reader_test::TUserInteractionScope ui;

  // The archive copied into the work folder (the unpacked files are checked
  // against the work folder's neighbours).
  std::string Archive(const std::string& aFixture, const std::string& aAs = "") {
    // aAs may name a subfolder, as in "other/flat.zip", which must exist before the copy;
    // overwrite_existing lets a test copy the same fixture twice.
    const fs::path dst = env.Work / (aAs.empty() ? aFixture : aAs);
    fs::copy_file(FileTypeData + aFixture, dst, fs::copy_options::overwrite_existing);
    return dst.string();
  }
};

// One row for IsValidVectFileType and VectFileType: Result and Type are what the calls must
// return, and M to ValueType are the out-values expected afterwards.
struct TDetectCase {
  const char* Label;
  std::string Name;  // written below the work folder; empty: Source is a full path
  std::string Content;
  std::string Source;
  bool Result;
  TVectFileType Type;
  int32_t M;
  int32_t N;
  TValueUnit Header;
  TValueUnit Data;
  TXYDataType ValueType;
};

TEST_F(VectFileManagerTest, FilesAndFoldersAreClassifiedByExtensionThenContent) {
  // Needed for the last row: a folder that holds no ODB++ job folder must be refused.
  fs::create_directories(env.Work / "empty-folder");
  // LZ keeps leading zeros, so trailing zeros are omitted; the row expects 3 and 4 digits and
  // millimetres for both header and data.
  const std::string excellonMetric = "M48\nMETRIC,LZ,000.000\nFMAT,2\nT1C0.8\n%\nT1\nX0123456Y0012345\nM30\n";
  // Rows that fail or need no reading still expect 2, 4, inch, inch and decimal, so these values
  // are written even when nothing is recognised. A recognised extension can settle the type by
  // itself: .qmc, .car, .tgz and the raster names succeed on empty or unreadable content, while
  // .dxf and .dpf holding RS-274X text fail instead of being tried as other formats.
  const std::vector<TDetectCase> cases = {
      {"RS-274X by content", "board.gbr", Rs274x, "", true, vtGerber274X, 2, 4, uInch, uInch, xyDecimal},
      {"RS-274X whatever the extension", "board.art", Rs274x, "", true, vtGerber274X, 2, 4, uInch, uInch, xyDecimal},
      {"Excellon sets digits, units, zeros", "drill.txt", excellonMetric, "", true, vtExcellon, 3, 4, uMM, uMM,
       xyTailZeroOmitted},
      {"IPC-D-356 sets leading zeros omitted", "", "", TestData + "ipc356/board4.ipc", true, vtIPC356, 2, 4, uInch,
       uInch, xyLeadZeroOmitted},
      {"DXF by its test", "", "", TestData + "dxf/reader.dxf", true, vtDXF, 2, 4, uInch, uInch, xyDecimal},
      {"DPF sets the data unit", "plot.DPF", "U=MM X0,1Y0,1\n;@{f\n", "", true, vtDPF, 2, 4, uInch, uMM, xyDecimal},
      {"DXF extension with RS-274X text is not tried further", "board.dxf", Rs274x, "", false, vtUnknown, 2, 4, uInch,
       uInch, xyDecimal},
      {"DPF extension with RS-274X text is not tried further", "board.dpf", Rs274x, "", false, vtUnknown, 2, 4, uInch,
       uInch, xyDecimal},
      {".TIFF is raster unread", "board.TIFF", "not a picture", "", true, vtRaster, 2, 4, uInch, uInch, xyDecimal},
      {".bmp any case", "scan.bmp", "", "", true, vtRaster, 2, 4, uInch, uInch, xyDecimal},
      {".tif is tested by content", "board.tif", "not a picture", "", false, vtUnknown, 2, 4, uInch, uInch, xyDecimal},
      {".png is not among the raster names", "board.png", "not a picture", "", false, vtUnknown, 2, 4, uInch, uInch,
       xyDecimal},
      {"empty .qmc", "job.qmc", "", "", true, vtQuillmarkCam, 2, 4, uInch, uInch, xyDecimal},
      {"empty .car", "panel.car", "", "", true, vtOstrelCar, 2, 4, uInch, uInch, xyDecimal},
      {".EZF holding Excellon text is still EZF", "x.EZF", excellonMetric, "", true, vtOstrelEzf, 2, 4, uInch, uInch,
       xyDecimal},
      {".tgz unread", "job.tgz", "garbage", "", true, vtTGZOdb, 2, 4, uInch, uInch, xyDecimal},
      {"text of no format", "notes.txt", "hello\r\nworld\r\n", "", false, vtUnknown, 2, 4, uInch, uInch, xyDecimal},
      {"empty file", "empty.gbr", "", "", false, vtUnknown, 2, 4, uInch, uInch, xyDecimal},
      {"missing path", "", "", (env.Work / "missing.gbr").string(), false, vtUnknown, 2, 4, uInch, uInch, xyDecimal},
      {"ODB++ job folder", "", "", TestData + "odb/job1", true, vtOdb, 2, 4, uInch, uInch, xyDecimal},
      {"folder without job folders", "", "", (env.Work / "empty-folder").string(), false, vtUnknown, 2, 4, uInch, uInch,
       xyDecimal},
  };
  for (const TDetectCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Rows with a Name are written under the work folder with their Content; the others use Source
    // as it stands, which may be a shared fixture, a folder or a path that does not exist.
    const std::string path = c.Name.empty() ? c.Source : WriteBytes(env.Work / c.Name, c.Content);
    // Out-values start far from every default so that each one is seen written.
    TVectFileType tp = vtSVG;
    int32_t m = 9, n = 9;
    TValueUnit header = uMil, data = uMil;
    TXYDataType vt = xyTailZeroOmitted;
    // Passing every out-pointer makes the call fill all of them; the last check requires the plain
    // VectFileType call to agree with the type found here, vtUnknown included.
    EXPECT_EQ(fm->IsValidVectFileType(path, tp, nullptr, &header, &data, &vt, &m, &n), c.Result);
    EXPECT_EQ(tp, c.Type);
    EXPECT_EQ(m, c.M);
    EXPECT_EQ(n, c.N);
    EXPECT_EQ(header, c.Header);
    EXPECT_EQ(data, c.Data);
    EXPECT_EQ(vt, c.ValueType);
    EXPECT_EQ(fm->VectFileType(path), c.Type);
  }
}

TEST_F(VectFileManagerTest, ArchiveOfOneFolderListsItsFilesButNotOneNamedLikeTheArchive) {
  const std::string archive = Archive("set.zip");
  std::vector<std::string> files = {"kept"};
  TVectFileType tp = vtUnknown;
  ASSERT_TRUE(fm->IsValidVectFileType(archive, tp, &files, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(tp, vtZIP);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], "kept");
  files.erase(files.begin());
  EXPECT_EQ(Names(files), (std::vector<std::string>{"drill.drl", "notes.txt", "top.gbr"}));
  for (const std::string& f : files) {
    EXPECT_EQ(f.rfind(fm->UnZipRoot() + "set/set/", 0), 0u) << f;
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
  }
  // What came out is classified like any other file.
  EXPECT_EQ(fm->VectFileType(fm->UnZipRoot() + "set/set/top.gbr"), vtGerber274X);
}

// The upper-case extension is still read as a ZIP, and the unpack folder keeps the stem's case,
// "Flat". Only the top-level files are listed: sub/inner.txt is unpacked but not returned.
TEST_F(VectFileManagerTest, ArchiveWithFilesAtTheTopListsOnlyThoseFiles) {
  std::vector<std::string> files;
  TVectFileType tp = vtUnknown;
  ASSERT_TRUE(fm->IsValidVectFileType(Archive("flat.zip", "Flat.ZIP"), tp, &files, nullptr, nullptr, nullptr, nullptr,
                                      nullptr));
  EXPECT_EQ(tp, vtZIP);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"drill.drl", "top.gbr"}));
  EXPECT_TRUE(fs::exists(fm->UnZipRoot() + "Flat/sub/inner.txt"));
}

// Without a list to fill, neither call unpacks, so no folder named after the archive's stem
// appears.
TEST_F(VectFileManagerTest, ClassifyingAloneUnpacksNothing) {
  const std::string archive = Archive("set.zip", "data.zip");
  EXPECT_EQ(fm->VectFileType(archive), vtZIP);
  TVectFileType tp = vtUnknown;
  EXPECT_TRUE(fm->IsValidVectFileType(archive, tp, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(fs::exists(fm->UnZipRoot() + "data"));
}

// Both archives are named flat.zip, so both unpack into UnZipRoot()/flat/. The missing
// flat/top.gbr shows the folder left by the first archive is emptied before the second is
// unpacked.
TEST_F(VectFileManagerTest, ASecondArchiveOfTheSameNameDoesNotListTheFirstOnesFiles) {
  std::vector<std::string> first;
  TVectFileType tp = vtUnknown;
  ASSERT_TRUE(fm->IsValidVectFileType(Archive("flat.zip"), tp, &first, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(first.size(), 2u);
  fs::create_directories(env.Work / "other");
  // The same base name from another archive: only its own files count.
  // SET.ZIP is listed now, as it is not named like this archive.
  const std::string second = Archive("set.zip", "other/flat.zip");
  std::vector<std::string> files;
  ASSERT_TRUE(fm->IsValidVectFileType(second, tp, &files, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(Names(files), (std::vector<std::string>{"SET.ZIP", "drill.drl", "notes.txt", "top.gbr"}));
  for (const std::string& f : files) EXPECT_EQ(f.rfind(fm->UnZipRoot() + "flat/set/", 0), 0u) << f;
  EXPECT_FALSE(fs::exists(fm->UnZipRoot() + "flat/top.gbr"));
}

// Each fixture holds an entry that would land outside the unpack folder (a parent step, an
// absolute name, a backslashed parent step or a symbolic link). The type is still reported and the
// call still succeeds, but the list is left as it was and nothing is unpacked.
TEST_F(VectFileManagerTest, ArchivesWhoseEntriesLeaveTheFolderAreRefused) {
  for (const char* fixture : {"escape.zip", "absolute.zip", "backslash.zip", "link.zip"}) {
    SCOPED_TRACE(fixture);
    std::vector<std::string> files = {"kept"};
    TVectFileType tp = vtUnknown;
    EXPECT_TRUE(fm->IsValidVectFileType(Archive(fixture), tp, &files, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(tp, vtZIP);
    EXPECT_EQ(files, std::vector<std::string>{"kept"});
    const std::string base = fs::path(fixture).stem().string();
    EXPECT_FALSE(fs::exists(fm->UnZipRoot() + base)) << "nothing is unpacked";
  }
  // escape.txt is checked both in the unpack root and two levels above it, where a parent step
  // could have put it.
  EXPECT_FALSE(fs::exists(fm->UnZipRoot() + "escape.txt"));
  EXPECT_FALSE(fs::exists(fs::path(fm->UnZipRoot()).parent_path().parent_path() / "escape.txt"));
}

// Checks only the archive's bytes: a prefix before the archive, as in a self-extractor, is
// accepted, while bytes after the end record, a truncated file, text starting with "PK" and an
// empty file are all refused.
TEST(ZipEntriesStayInside, NamesAndLinksOfTheDirectoryDecide) {
  TTempEnvironment env;
  const std::string set = TTempEnvironment::ReadFile(FileTypeData + "set.zip");
  struct TCase {
    const char* Label;
    std::string Bytes;
    bool Inside;
  };
  const std::vector<TCase> cases = {
      {"plain archive", set, true},
      {"data in front (self-extractor)", std::string(1000, 'x') + set, true},
      {"parent step", TTempEnvironment::ReadFile(FileTypeData + "escape.zip"), false},
      {"absolute name", TTempEnvironment::ReadFile(FileTypeData + "absolute.zip"), false},
      {"parent step with backslashes", TTempEnvironment::ReadFile(FileTypeData + "backslash.zip"), false},
      {"symbolic link", TTempEnvironment::ReadFile(FileTypeData + "link.zip"), false},
      {"bytes after the end record", set + "tail", false},
      {"cut short", set.substr(0, set.size() / 2), false},
      {"no archive", "PK but nothing else", false},
      {"empty", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Each row overwrites the same a.zip, so only the current row's bytes are checked.
    EXPECT_EQ(lumitra::ZipEntriesStayInside(WriteBytes(env.Work / "a.zip", c.Bytes)), c.Inside);
  }
  // A path that does not exist counts as not staying inside.
  EXPECT_FALSE(lumitra::ZipEntriesStayInside((env.Work / "missing.zip").string()));
}

// Failing to unpack never changes the answer: the call still succeeds, names the archive type and
// lists nothing. tp is reused across the three calls because each call sets it anew.
TEST_F(VectFileManagerTest, MissingArchiveProgramOrFailedUnpackingStillReportsTheArchiveType) {
  std::vector<std::string> files;
  TVectFileType tp = vtUnknown;
  // A .rar that no program can unpack (none installed, or not a RAR at all).
  EXPECT_TRUE(fm->IsValidVectFileType(WriteBytes(env.Work / "set.rar", "not a rar archive"), tp, &files, nullptr,
                                      nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(tp, vtRAR);
  EXPECT_TRUE(files.empty());
  // A .zip that unzip rejects.
  EXPECT_TRUE(fm->IsValidVectFileType(WriteBytes(env.Work / "broken.zip", "PK\x03\x04 broken"), tp, &files, nullptr,
                                      nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(tp, vtZIP);
  EXPECT_TRUE(files.empty());
  // No unzip anywhere.
  vect_file_test::THiddenPrograms hidden(env.Root / "nopath");
  EXPECT_TRUE(fm->IsValidVectFileType(Archive("set.zip"), tp, &files, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(tp, vtZIP);
  EXPECT_TRUE(files.empty());
  // No folder is made for the archive when no program could unpack it.
  EXPECT_FALSE(fs::exists(fm->UnZipRoot() + "set"));
}

// The default root lies under the Data folder and ends with a slash. Asking for a folder that does
// not exist keeps the current root, but makes it again if it was removed. An existing folder is
// taken and given a trailing slash.
TEST_F(VectFileManagerTest, ExtractionRootIsMadeAtStartChangedOnlyToExistingFoldersAndEmptiedAtTheEnd) {
  const std::string root = fm->UnZipRoot();
  EXPECT_EQ(root, (env.Data / "Lumitra" / "unzip").string() + "/");
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(fm->UnitFileName(), "VectFileManage");

  fm->SetUnZipRoot((env.Work / "missing").string());
  EXPECT_EQ(fm->UnZipRoot(), root);
  fs::remove_all(root);
  fm->SetUnZipRoot((env.Work / "missing").string());
  EXPECT_TRUE(fs::is_directory(root)) << "the present root is made again";

  fs::create_directories(env.Work / "other");
  fm->SetUnZipRoot((env.Work / "other").string());
  EXPECT_EQ(fm->UnZipRoot(), (env.Work / "other").string() + "/");

  std::vector<std::string> files;
  TVectFileType tp = vtUnknown;
  ASSERT_TRUE(fm->IsValidVectFileType(Archive("flat.zip"), tp, &files, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_FALSE(files.empty());
  // The count must be 1 so that Release ends the manager; only then is the unpack root emptied.
  // The root folder itself and the archive in the work folder remain.
  ASSERT_EQ(TVectFileManager::RefCount(), 1);
  TVectFileManager::Release();
  EXPECT_TRUE(fs::is_directory(env.Work / "other"));
  EXPECT_TRUE(fs::is_empty(env.Work / "other"));
  EXPECT_TRUE(fs::exists(env.Work / "flat.zip"));
  TVectFileManager::Create();  // the fixture gives this reference back
}

// Only the Gerber, Excellon and DXF writers produce a file; for every other type SaveVectFile
// returns false and creates nothing. Each written file is read back to confirm its content is
// detected as the type that was asked for.
TEST_F(VectFileManagerTest, SaveDispatchesToTheThreeWritersOnly) {
  TVectCam cam = drill_writer_test::MakeJob(uInch);
  TVectLayer& lyr = drill_writer_test::Layer(cam);
  const int32_t t1 = drill_writer_test::AddRound(lyr, 0.015, "T1");
  drill_writer_test::AddHit(lyr, t1, 0.5, 0.25);
  drill_writer_test::AddHit(lyr, t1, 1.0, 0.75);

  struct TCase {
    TVectFileType Type;
    bool Written;
  };
  for (const TCase& c : std::vector<TCase>{{vtGerber274X, true},
                                           {vtExcellon, true},
                                           {vtDXF, true},
                                           {vtDPF, false},
                                           {vtSVG, false},
                                           {vtIPC356, false},
                                           {vtOdb, false},
                                           {vtUnknown, false}}) {
    SCOPED_TRACE(VectFileTypeIdentNames[c.Type]);
    const std::string fn = (env.Work / (std::string("out_") + VectFileTypeIdentNames[c.Type])).string();
    EXPECT_EQ(fm->SaveVectFile(fn, c.Type, cam, 0, 0, false, nullptr), c.Written);
    EXPECT_EQ(fs::exists(fn), c.Written);
    if (c.Written) {
      // Read back by content (the DXF test wants its extension).
      const std::string back = fn + (c.Type == vtDXF ? ".dxf" : "");
      fs::rename(fn, back);
      EXPECT_EQ(fm->VectFileType(back), c.Type);
    }
  }
  // The unit argument sets the Excellon output unit: a millimetre save is read back with
  // millimetre data, although data starts as inch.
  const TValueUnit mm = uMM;
  ASSERT_TRUE(fm->SaveVectFile((env.Work / "mm.drl").string(), vtExcellon, cam, 0, 0, false, &mm));
  TValueUnit data = uInch;
  TVectFileType tp = vtUnknown;
  ASSERT_TRUE(
      fm->IsValidVectFileType((env.Work / "mm.drl").string(), tp, nullptr, nullptr, &data, nullptr, nullptr, nullptr));
  EXPECT_EQ(data, uMM);

  // A file that cannot be created is a failed save, whichever writer.
  for (TVectFileType t : {vtGerber274X, vtExcellon, vtDXF}) {
    SCOPED_TRACE(VectFileTypeIdentNames[t]);
    EXPECT_FALSE(fm->SaveVectFile((env.Work / "no-such-folder" / "x").string(), t, cam, 0, 0, false, nullptr));
  }
}

// The job has a layer with nothing on it; the second and third calls ask for a layer and a step
// that the job does not have. No writer may create a file in any of these cases.
TEST_F(VectFileManagerTest, EmptyOrMissingLayerIsNeverWritten) {
  TVectCam cam = drill_writer_test::MakeJob(uInch);
  for (TVectFileType t : {vtGerber274X, vtExcellon, vtDXF}) {
    SCOPED_TRACE(VectFileTypeIdentNames[t]);
    const std::string fn = (env.Work / "empty").string();
    EXPECT_FALSE(fm->SaveVectFile(fn, t, cam, 0, 0, true, nullptr));
    EXPECT_FALSE(fm->SaveVectFile(fn, t, cam, 0, 5, true, nullptr));
    EXPECT_FALSE(fm->SaveVectFile(fn, t, cam, 3, 0, false, nullptr));
    EXPECT_FALSE(fs::exists(fn));
  }
}

// LoadVectFile returns false for both a Gerber file and an ODB++ job. SaveAI writes an ellipse
// symbol whose lines must equal AiFileLines for the same symbol and path, once the creation-date
// line is replaced with a fixed time.
TEST_F(VectFileManagerTest, LoadReadsNothingAndIllustratorFrameIsTheAiWriters) {
  TVectCam cam;
  const std::string gbr = WriteBytes(env.Work / "board.gbr", Rs274x);
  EXPECT_FALSE(fm->LoadVectFile(gbr, vtGerber274X));
  EXPECT_FALSE(fm->LoadVectFile((TestData + "odb/job1"), vtOdb));

  TVectSymbol sym;
  sym.srSymbTp = stEllipse;
  sym.Ellipse().ellipseRadX = sym.Ellipse().ellipseRadY = 0.5;
  sym.srMinMax.Left = 1.0;
  sym.srMinMax.Right = 3.4;
  sym.srMinMax.Bottom = -1.0;
  sym.srMinMax.Top = 0.5;
  const std::string fn = (env.Work / "pad.ai").string();
  ASSERT_TRUE(fm->SaveAI(sym, fn));
  std::vector<std::string> lines = drill_writer_test::ReadLines(fn);
  ASSERT_GT(lines.size(), 6u);
  // Line index 5 is the only line that changes from run to run, so it is checked for its prefix
  // and then overwritten with the same "NOW" stamp that is passed to AiFileLines.
  ASSERT_EQ(lines[5].rfind("%%CreationDate:", 0), 0u) << lines[5];
  lines[5] = "%%CreationDate: (NOW)";
  EXPECT_EQ(lines, lumitra::AiFileLines(sym, fn, "NOW"));
  // A default-constructed symbol is not written, and SaveAI reports false.
  EXPECT_FALSE(fm->SaveAI(TVectSymbol{}, (env.Work / "empty.ai").string()));
}

}  // namespace
