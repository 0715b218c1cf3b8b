// The DT_NEEDED reader the loader uses on the checked file: both ELF classes, and a file whose
// headers, segments or strings point anywhere is refused, never read beyond its bounds; the
// program libraries that program libraries need in turn.
#include "framework/files/zentriveelfneeded.h"
#include "framework/files/zentrivelibrarycheck.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

using namespace zentrive;

namespace {

// The parts of a small shared object: header, one load segment over the whole file, the dynamic
// segment, its entries and the string table; a case changes them before they are written.
template <typename TEhdr, typename TPhdr, typename TDyn> struct TElf
{
    // Filled by elfNeeding as a little-endian x86-64 shared object with its program headers right
    // after it.
    TEhdr Header{};
    // [0] is the PT_LOAD segment over the whole file; [1] is the PT_DYNAMIC segment.
    TPhdr Programs[2]{};
    // One DT_NEEDED per name, then DT_STRTAB, DT_STRSZ and DT_NULL. With one name, cases address
    // the name as [0], the string table address as [1] and its size as [2].
    std::vector<TDyn> Dynamic;
    QByteArray Strings;
    qsizetype CutTo = -1; // the file is cut after that many bytes
};

// Virtual address of the load segment. The string table address is cBase plus its file offset, so
// the reader must map it back through PT_LOAD.
const quint64 cBase = 0x10000;

// Lays out header, two program headers, dynamic entries and strings with no gaps. For Elf64 with
// the single name "liba.so": header 64 bytes, program headers 2×56, so the dynamic entries start
// at 176. Four entries of 16 bytes put the strings at 240. The strings are "\0liba.so\0", 9 bytes,
// so the file is 249 bytes and DT_STRTAB holds 0x10000+240.
template <typename TEhdr, typename TPhdr, typename TDyn>
TElf<TEhdr, TPhdr, TDyn> elfNeeding(const QList<QByteArray> &mNames, unsigned char mClass)
{
    TElf<TEhdr, TPhdr, TDyn> e;
    std::memcpy(e.Header.e_ident, ELFMAG, SELFMAG);
    e.Header.e_ident[EI_CLASS] = mClass;
    e.Header.e_ident[EI_DATA] = ELFDATA2LSB;
    e.Header.e_ident[EI_VERSION] = EV_CURRENT;
    e.Header.e_type = ET_DYN;
    e.Header.e_machine = EM_X86_64;
    e.Header.e_version = EV_CURRENT;
    e.Header.e_phoff = sizeof(TEhdr);
    e.Header.e_ehsize = sizeof(TEhdr);
    e.Header.e_phentsize = sizeof(TPhdr);
    e.Header.e_phnum = 2;
    // A leading NUL puts the first name at offset 1, so a name offset of 0 points at an empty
    // string.
    e.Strings = QByteArray(1, '\0');
    for (const QByteArray &lName : mNames) {
        // Each DT_NEEDED value is the offset the name will have, taken before the name is
        // appended.
        e.Dynamic.push_back(TDyn{DT_NEEDED, {decltype(TDyn{}.d_un.d_val)(e.Strings.size())}});
        e.Strings += lName + '\0';
    }
    const quint64 lDynamicAt = sizeof(TEhdr) + 2 * sizeof(TPhdr);
    // The +3 makes room for the DT_STRTAB, DT_STRSZ and DT_NULL entries that follow the names.
    const quint64 lStringsAt = lDynamicAt + (mNames.size() + 3) * sizeof(TDyn);
    e.Dynamic.push_back(TDyn{DT_STRTAB, {decltype(TDyn{}.d_un.d_val)(cBase + lStringsAt)}});
    e.Dynamic.push_back(TDyn{DT_STRSZ, {decltype(TDyn{}.d_un.d_val)(e.Strings.size())}});
    e.Dynamic.push_back(TDyn{DT_NULL, {0}});
    const quint64 lSize = lStringsAt + quint64(e.Strings.size());
    e.Programs[0].p_type = PT_LOAD;
    e.Programs[0].p_offset = 0;
    e.Programs[0].p_vaddr = cBase;
    e.Programs[0].p_filesz = lSize;
    e.Programs[0].p_memsz = lSize;
    e.Programs[1].p_type = PT_DYNAMIC;
    e.Programs[1].p_offset = lDynamicAt;
    e.Programs[1].p_vaddr = cBase + lDynamicAt;
    e.Programs[1].p_filesz = e.Dynamic.size() * sizeof(TDyn);
    e.Programs[1].p_memsz = e.Programs[1].p_filesz;
    return e;
}

// Concatenates the parts in the order elfNeeding assumed for its offsets. A case that edits
// Dynamic or Strings must keep the offsets consistent itself.
template <typename TElfFile> QByteArray bytesOf(const TElfFile &e)
{
    QByteArray lBytes(reinterpret_cast<const char *>(&e.Header), sizeof e.Header);
    lBytes += QByteArray(reinterpret_cast<const char *>(e.Programs), sizeof e.Programs);
    lBytes += QByteArray(reinterpret_cast<const char *>(e.Dynamic.data()), qsizetype(e.Dynamic.size() * sizeof e.Dynamic[0]));
    lBytes += e.Strings;
    // With CutTo set, the file ends early while the headers still describe the full length.
    return e.CutTo >= 0 ? lBytes.left(e.CutTo) : lBytes;
}

// The bytes this process has read through system calls so far.
quint64 bytesRead()
{
    // Reads rchar, the count of bytes read through read-like system calls, including this read of
    // /proc/self/io itself. If the file cannot be opened, 0 is returned both times and the
    // difference measured is 0.
    QFile lIo("/proc/self/io");
    if (!lIo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &lLine : lIo.readAll().split('\n'))
        if (lLine.startsWith("rchar:"))
            return lLine.mid(6).trimmed().toULongLong();
    return 0;
}

// The reader's answer for the bytes: the names, or "!" and the cause; mRead the bytes it read.
QStringList neededOf(const QByteArray &mBytes, quint64 *mRead = nullptr)
{
    // The reader takes a raw descriptor, so the bytes go to a temporary file that is then opened
    // with ::open.
    QTemporaryDir lDir;
    QFile lFile(lDir.filePath("lib.so"));
    if (!lFile.open(QIODevice::WriteOnly) || lFile.write(mBytes) != mBytes.size())
        return {"! cannot write"};
    lFile.close();
    const int lFd = ::open(QFile::encodeName(lFile.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    // Pre-filled so a failing reader can be seen to empty the list: on failure the second entry is
    // the joined remainder, which is empty only if the list was cleared.
    QStringList lNeeded{"(unchanged)"};
    QString lError;
    // The difference also includes the second read of /proc/self/io, a small constant amount.
    const quint64 lBefore = bytesRead();
    const bool lOk = ElfNeededLibraries(lFd, lNeeded, &lError);
    if (mRead)
        *mRead = bytesRead() - lBefore;
    ::close(lFd);
    if (!lOk)
        return {"! " + lError, lNeeded.join(",")};
    return lNeeded;
}

struct ElfCase
{
    const char *Name;
    QList<QByteArray> Names;
    std::function<void(TElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn> &)> Change64;
    std::function<void(TElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn> &)> Change32;
    // A non-empty Cause means the reader must refuse with exactly that message; the test checks
    // its first character.
    const char *Cause; // "" when the names are read
};

// The same change for both classes.
#define BOTH(body) [](TElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn> &e) { body; }, [](TElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn> &e) { body; }

class ElfNeeded : public ::testing::TestWithParam<ElfCase>
{
};

} // namespace

// Builds the 64-bit and 32-bit file from the same names and applies the case's change to each.
// Both must give the same answer: the names in order, or the cause followed by an empty list.
TEST_P(ElfNeeded, NamesOfBothClassesAndMalformedFilesRefused)
{
    const ElfCase &c = GetParam();
    auto l64 = elfNeeding<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(c.Names, ELFCLASS64);
    auto l32 = elfNeeding<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(c.Names, ELFCLASS32);
    c.Change64(l64);
    c.Change32(l32);
    QStringList lExpected;
    if (*c.Cause)
        lExpected = QStringList{"! " + QString::fromUtf8(c.Cause), QString()};
    else
        for (const QByteArray &lName : c.Names)
            lExpected << QString::fromUtf8(lName);
    EXPECT_EQ(neededOf(bytesOf(l64)), lExpected) << "64-bit";
    EXPECT_EQ(neededOf(bytesOf(l32)), lExpected) << "32-bit";
}

// Cases are named by Name in the test output. "load_segment_longer_than_the_file" drops the last 3
// bytes while PT_LOAD still claims the full size. "name_without_its_end" shrinks DT_STRSZ by one,
// cutting off the final NUL. "string_table_below_the_segment" points below cBase. The 4096- and
// 4097-byte names mark the longest accepted name.
INSTANTIATE_TEST_SUITE_P(
    Framework, ElfNeeded,
    ::testing::Values(
        ElfCase{"two_names", {"libzentrivewebclients.so", "libc.so.6"}, BOTH((void)e), ""},
        ElfCase{"no_names", {}, BOTH((void)e), ""},
        ElfCase{"not_elf", {"liba.so"}, BOTH(e.Header.e_ident[1] = 'X'), "keine ELF-Datei"},
        ElfCase{"shorter_than_the_ident", {"liba.so"}, BOTH(e.CutTo = 10), "keine ELF-Datei"},
        ElfCase{"big_endian", {"liba.so"}, BOTH(e.Header.e_ident[EI_DATA] = ELFDATA2MSB), "nicht little-endian"},
        ElfCase{"unknown_class", {"liba.so"}, BOTH(e.Header.e_ident[EI_CLASS] = 9), "unbekannte ELF-Klasse"},
        ElfCase{"header_cut", {"liba.so"}, BOTH(e.CutTo = 20), "Dateikopf unvollständig"},
        ElfCase{"executable", {"liba.so"}, BOTH(e.Header.e_type = ET_EXEC), "kein gemeinsam genutztes Objekt"},
        ElfCase{"program_headers_beyond_the_end", {"liba.so"}, BOTH(e.Header.e_phoff = 1u << 30),
                "Programmköpfe außerhalb der Datei"},
        ElfCase{"no_program_headers", {"liba.so"}, BOTH(e.Header.e_phnum = 0), "Programmköpfe außerhalb der Datei"},
        ElfCase{"too_many_program_headers", {"liba.so"}, BOTH(e.Header.e_phnum = 60000), "Programmköpfe außerhalb der Datei"},
        ElfCase{"program_header_entries_too_small", {"liba.so"}, BOTH(e.Header.e_phentsize = 8),
                "Programmköpfe außerhalb der Datei"},
        ElfCase{"dynamic_segment_beyond_the_end", {"liba.so"}, BOTH(e.Programs[1].p_offset = 1u << 30),
                "Segment außerhalb der Datei"},
        ElfCase{"dynamic_segment_wrapping_around", {"liba.so"}, BOTH(e.Programs[1].p_filesz = decltype(e.Programs[1].p_filesz)(-8)),
                "Segment außerhalb der Datei"},
        ElfCase{"load_segment_longer_than_the_file", {"liba.so"}, BOTH(e.CutTo = bytesOf(e).size() - 3), "Segment außerhalb der Datei"},
        ElfCase{"two_dynamic_segments", {"liba.so"}, BOTH(e.Programs[0].p_type = PT_DYNAMIC),
                "2 dynamische Segmente statt einem"},
        ElfCase{"no_dynamic_segment", {"liba.so"}, BOTH(e.Programs[1].p_type = PT_NOTE), "0 dynamische Segmente statt einem"},
        ElfCase{"no_end_of_the_entries", {"liba.so"}, BOTH(e.Dynamic.back().d_tag = DT_DEBUG), "dynamische Einträge ohne Ende"},
        ElfCase{"no_string_table", {"liba.so"}, BOTH(e.Dynamic[1].d_tag = DT_DEBUG), "Stringtabelle fehlt"},
        ElfCase{"string_table_at_no_segment", {"liba.so"}, BOTH(e.Dynamic[1].d_un.d_val = 0x900000),
                "Stringtabelle außerhalb der Segmente"},
        ElfCase{"string_table_below_the_segment", {"liba.so"}, BOTH(e.Dynamic[1].d_un.d_val = 0x100),
                "Stringtabelle außerhalb der Segmente"},
        ElfCase{"string_table_longer_than_the_segment", {"liba.so"}, BOTH(e.Dynamic[2].d_un.d_val = 1u << 20),
                "Stringtabelle außerhalb der Segmente"},
        ElfCase{"name_beyond_the_string_table", {"liba.so"}, BOTH(e.Dynamic[0].d_un.d_val = 400),
                "Bibliotheksname außerhalb der Stringtabelle"},
        ElfCase{"name_without_its_end", {"liba.so"}, BOTH(e.Dynamic[2].d_un.d_val -= 1), "Bibliotheksname leer oder ohne Ende"},
        ElfCase{"empty_name", {"liba.so"}, BOTH(e.Dynamic[0].d_un.d_val = 0), "Bibliotheksname leer oder ohne Ende"},
        ElfCase{"name_with_a_path", {"sub/liba.so"}, BOTH((void)e), "Bibliotheksname mit Pfad"},
        ElfCase{"name_of_4096_bytes", {QByteArray(4096, 'a')}, BOTH((void)e), ""},
        ElfCase{"name_of_4097_bytes", {QByteArray(4097, 'a')}, BOTH((void)e), "Bibliotheksname leer oder ohne Ende"},
        // The dynamic loader would look for these bytes, the check for the text's.
        ElfCase{"name_in_no_utf8", {"libzentrive\xffwebclients.so"}, BOTH((void)e), "Bibliotheksname kein gültiges UTF-8"},
        ElfCase{"name_with_the_replacement_character", {"lib\xef\xbf\xbd.so"}, BOTH((void)e), ""}),
    [](const ::testing::TestParamInfo<ElfCase> &mInfo) { return std::string(mInfo.param.Name); });

TEST(ElfNeededBounds, MoreThan1024NeededLibrariesAreRefusedBeforeTheRestIsRead)
{
    QList<QByteArray> lNames;
    for (int i = 0; i < 1024; ++i)
        lNames << "lib" + QByteArray::number(i) + ".so";
    // Exactly 1024 needed libraries are still read in full.
    EXPECT_EQ(neededOf(bytesOf(elfNeeding<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(lNames, ELFCLASS64))).size(), 1024);
    lNames << "lib1024.so";
    // At 1025 both classes are refused, and the list is emptied.
    const QStringList lRefused{"! mehr als 1024 benötigte Bibliotheken", QString()};
    EXPECT_EQ(neededOf(bytesOf(elfNeeding<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(lNames, ELFCLASS64))), lRefused);
    EXPECT_EQ(neededOf(bytesOf(elfNeeding<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(lNames, ELFCLASS32))), lRefused);

    // 100,000 entries (1.6 MB of them, each naming a 4 KB name): the reader stops at the limit.
    auto lMany = elfNeeding<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>({QByteArray(4000, 'a')}, ELFCLASS64);
    // Puts 99999 copies of the first DT_NEEDED in front, all naming the same 4000-byte string,
    // which gives 100000 DT_NEEDED entries.
    lMany.Dynamic.insert(lMany.Dynamic.begin(), 99999, lMany.Dynamic.front());
    // The inserted entries push everything after them back by 99999×16 = 1,599,984 bytes. The
    // string table address and both segment sizes grow by that amount.
    const quint64 lShift = 99999 * sizeof(Elf64_Dyn);
    // Index 100000 follows the 100000 DT_NEEDED entries.
    lMany.Dynamic[100000].d_un.d_val += lShift; // DT_STRTAB
    lMany.Programs[0].p_filesz += lShift;
    lMany.Programs[0].p_memsz += lShift;
    lMany.Programs[1].p_filesz += lShift;
    lMany.Programs[1].p_memsz += lShift;
    const QByteArray lBytes = bytesOf(lMany);
    // The file must exceed 1.6 MB so the read bound below is far smaller than the file.
    ASSERT_GT(lBytes.size(), 1600000);
    quint64 lRead = 0;
    EXPECT_EQ(neededOf(lBytes, &lRead), lRefused);
    // 256×1024 = 262,144 bytes is about a sixth of the file, so the reader cannot have scanned all
    // the entries or names.
    EXPECT_LT(lRead, quint64(256 * 1024));
}

TEST(ElfNeededOfABuiltLibrary, AModuleNamesTheProgramLibrariesItNeeds)
{
    // Needs ZT_BIN_DIR to point at the build output that holds the built module.
    const QString lModule = qEnvironmentVariable("ZT_BIN_DIR") + "/moduledir/p7_places_regionroll.so";
    const int lFd = ::open(QFile::encodeName(lModule).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lFd, 0) << lModule.toStdString();
    QStringList lNeeded;
    QString lError;
    EXPECT_TRUE(ElfNeededLibraries(lFd, lNeeded, &lError)) << lError.toStdString();
    ::close(lFd);
    // Other needed libraries may be listed too; only these three must be among them.
    for (const char *lName : {"libzentrivewebclients.so", "libzentriveframework.so", "libkzcommon.so"})
        EXPECT_TRUE(lNeeded.contains(QString::fromLatin1(lName))) << lNeeded.join(' ').toStdString();
    // Not a descriptor of an ELF file.
    EXPECT_FALSE(ElfNeededLibraries(-1, lNeeded, &lError));
    EXPECT_EQ(lError, "keine ELF-Datei");
    // On failure the list the earlier call filled is emptied.
    EXPECT_TRUE(lNeeded.isEmpty());
}

TEST(ElfNeededOfABuiltLibrary, ProgramLibrariesThatProgramLibrariesNeedAreCheckedInTurn)
{
    // regionroll needs libzentrivewebclients.so; here that one needs libextra.so, which needs it
    // back and a library of the system.
    QTemporaryDir lDir;
    // The expected library paths below are built from this canonical form of the folder.
    const QString lProgram = QDir(lDir.path()).canonicalPath();
    const QString lModule = lProgram + "/moduledir/p7_places_regionroll.so";
    ASSERT_TRUE(QDir().mkpath(lProgram + "/moduledir"));
    // The real module is copied so its program libraries are looked up next to this temporary
    // moduledir.
    ASSERT_TRUE(zt::test::copyFile(qEnvironmentVariable("ZT_BIN_DIR") + "/moduledir/p7_places_regionroll.so", lModule));
    // Writes a synthetic shared object naming mNeeded and gives it mode 0644, with no write bit
    // for group or others.
    const auto lWrite = [&](const QString &mName, const QList<QByteArray> &mNeeded) {
        QFile lFile(lProgram + "/" + mName);
        ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
        lFile.write(bytesOf(elfNeeding<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(mNeeded, ELFCLASS64)));
        lFile.close();
        ASSERT_TRUE(QFile::setPermissions(lFile.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    };
    // webclients and libextra need each other; libc and libm are not in the program folder.
    lWrite("libzentrivewebclients.so", {"libextra.so", "libc.so.6"});
    lWrite("libextra.so", {"libzentrivewebclients.so", "libm.so.6"});
    QList<TProgramLibrary> lLibraries;
    QString lError;
    EXPECT_EQ(CheckedModuleLibraryPath(lModule, &lError, &lLibraries), lModule) << lError.toStdString();
    QStringList lOrder;
    for (const TProgramLibrary &lLibrary : lLibraries)
        lOrder << lLibrary.Name + "=" + lLibrary.Path;
    // Each program library appears once despite the cycle, libextra before webclients, and the
    // system libraries not at all.
    EXPECT_EQ(lOrder, QStringList({"libextra.so=" + lProgram + "/libextra.so",
                                   "libzentrivewebclients.so=" + lProgram + "/libzentrivewebclients.so"}));

    // Adding write permission for others makes the whole check fail: the path is empty, the error
    // names both files, and the library list is cleared.
    ASSERT_TRUE(QFile::setPermissions(lProgram + "/libextra.so", QFile::permissions(lProgram + "/libextra.so") |
                                                                     QFileDevice::WriteOther));
    EXPECT_EQ(CheckedModuleLibraryPath(lModule, &lError, &lLibraries), QString());
    EXPECT_EQ(lError, "Die Programmbibliothek „" + lProgram + "/libextra.so“ ist für Gruppe oder andere beschreibbar; "
                      "die Moduldatei „" + lModule + "“, die sie braucht, wird nicht geladen.");
    EXPECT_TRUE(lLibraries.isEmpty());

    // A program library needing too many is named.
    QList<QByteArray> lMany;
    // The loop writes 1025 names, 0 through 1024, one over the limit. The reader's cause then
    // appears in parentheses inside the loader's message.
    for (int i = 0; i <= 1024; ++i)
        lMany << "lib" + QByteArray::number(i) + ".so";
    lWrite("libextra.so", lMany);
    EXPECT_EQ(CheckedModuleLibraryPath(lModule, &lError, &lLibraries), QString());
    EXPECT_EQ(lError, "Die Programmbibliothek „" + lProgram + "/libextra.so“ ist keine gültige ELF-Bibliothek (mehr als "
                      "1024 benötigte Bibliotheken); die Moduldatei „" + lModule + "“, die sie braucht, wird nicht geladen.");
}
