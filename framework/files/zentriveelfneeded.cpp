/*
 * Lists the DT_NEEDED names of an ELF shared object by reading it through a descriptor, without
 * mapping or loading it. ElfNeededLibraries checks the identification bytes and byte order, then
 * picks the 64- or 32-bit instantiation of neededOf. That reads the header, the program headers
 * and the single dynamic segment, then finds the string table by translating DT_STRTAB's address
 * through the load segments. Every read goes through TReader, which refuses any range outside the
 * size taken when it was built; on any failure the list is left empty and the cause stored.
 */
#include "framework/files/zentriveelfneeded.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <vector>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrive {

namespace {

// More would not be a library of ours; the limits keep a hostile file from costing much.
const quint64 cMaxProgramHeaders = 4096;
const quint64 cMaxDynamicEntries = 65536;
const quint64 cMaxNameLength = 4096;
const int cMaxNeeded = 1024;

// Reads of a file whose size is known, every range checked against it.
class TReader
{
public:
    // The size is taken only for a regular file; for anything else, or a failing fstat, it stays
    // 0, so every read of a nonzero length fails.
    explicit TReader(int mFd) : FFd(mFd)
    {
        struct stat lStat {};
        if (::fstat(mFd, &lStat) == 0 && S_ISREG(lStat.st_mode))
            FSize = quint64(lStat.st_size);
    }
    quint64 size() const { return FSize; }
    // mOffset is checked first, so the subtraction cannot wrap and no sum can overflow: with FSize
    // 100, within(90, 10) holds and within(90, 11) fails.
    bool within(quint64 mOffset, quint64 mLength) const { return mOffset <= FSize && mLength <= FSize - mOffset; }
    bool read(quint64 mOffset, void *mTo, quint64 mLength) const
    {
        if (!within(mOffset, mLength))
            return false;
        auto *lTo = static_cast<char *>(mTo);
        // pread may return fewer bytes, so the loop continues; EINTR is retried, and 0 (the file
        // ended early, for example after shrinking) fails.
        while (mLength > 0) {
            const ssize_t lRead = ::pread(FFd, lTo, size_t(mLength), off_t(mOffset));
            if (lRead < 0 && errno == EINTR)
                continue;
            if (lRead <= 0)
                return false;
            lTo += lRead;
            mOffset += quint64(lRead);
            mLength -= quint64(lRead);
        }
        return true;
    }

private:
    int FFd;
    quint64 FSize = 0;
};

// The fields of the program headers and dynamic entries that are used, of either class.
struct TSegment
{
    quint32 Type = 0;
    quint64 Offset = 0, VirtualAddress = 0, FileSize = 0;
};

// Only little-endian files get this far, so this swaps bytes on a big-endian host and changes
// nothing on a little-endian one.
template <typename T> T le(T mValue) { return qFromLittleEndian(mValue); }

bool fail(QString *mError, const QString &mCause)
{
    if (mError)
        *mError = mCause;
    return false;
}

template <typename TEhdr, typename TPhdr, typename TDyn>
bool neededOf(const TReader &mFile, QStringList &mNeeded, QString *mError)
{
    TEhdr lHeader;
    if (!mFile.read(0, &lHeader, sizeof lHeader))
        return fail(mError, QStringLiteral("Dateikopf unvollständig"));
    if (le(lHeader.e_type) != ET_DYN)
        return fail(mError, QStringLiteral("kein gemeinsam genutztes Objekt"));
    // The fields are widened to 64 bits, so lCount * lEntrySize is at most 4096 * 65535 and cannot
    // overflow.
    const quint64 lCount = le(lHeader.e_phnum), lEntrySize = le(lHeader.e_phentsize), lTable = le(lHeader.e_phoff);
    if (lCount == 0 || lCount > cMaxProgramHeaders || lEntrySize < sizeof(TPhdr) ||
        !mFile.within(lTable, lCount * lEntrySize))
        return fail(mError, QStringLiteral("Programmköpfe außerhalb der Datei"));

    std::vector<TSegment> lLoads;
    TSegment lDynamic;
    int lDynamics = 0;
    for (quint64 i = 0; i < lCount; ++i) {
        TPhdr lPhdr;
        // An entry size larger than the struct is allowed: entries are stepped by e_phentsize, and
        // only the struct's bytes are read from each.
        if (!mFile.read(lTable + i * lEntrySize, &lPhdr, sizeof lPhdr))
            return fail(mError, QStringLiteral("Programmkopf unvollständig"));
        TSegment lSegment{le(lPhdr.p_type), quint64(le(lPhdr.p_offset)), quint64(le(lPhdr.p_vaddr)),
                          quint64(le(lPhdr.p_filesz))};
        // Segments of other types are not checked against the file at all.
        if (lSegment.Type != PT_LOAD && lSegment.Type != PT_DYNAMIC)
            continue;
        if (!mFile.within(lSegment.Offset, lSegment.FileSize))
            return fail(mError, QStringLiteral("Segment außerhalb der Datei"));
        if (lSegment.Type == PT_LOAD) {
            lLoads.push_back(lSegment);
        } else {
            lDynamic = lSegment;
            ++lDynamics;
        }
    }
    // Both no dynamic segment and several of them are refused.
    if (lDynamics != 1)
        return fail(mError, QStringLiteral("%1 dynamische Segmente statt einem").arg(lDynamics));

    // The dynamic entries up to DT_NULL.
    quint64 lStrTab = 0, lStrSize = 0;
    bool lHasStrTab = false, lHasStrSize = false, lEnded = false;
    std::vector<quint64> lNames;
    // A trailing partial entry is ignored, and at most 65536 entries are read, so a segment with
    // no DT_NULL among them fails as having no end.
    const quint64 lEntries = lDynamic.FileSize / sizeof(TDyn);
    for (quint64 i = 0; i < lEntries && i < cMaxDynamicEntries; ++i) {
        TDyn lDyn;
        if (!mFile.read(lDynamic.Offset + i * sizeof(TDyn), &lDyn, sizeof lDyn))
            return fail(mError, QStringLiteral("dynamischer Eintrag unvollständig"));
        const qint64 lTag = qint64(le(lDyn.d_tag));
        const quint64 lValue = quint64(le(lDyn.d_un.d_val));
        if (lTag == DT_NULL) {
            lEnded = true;
            break;
        }
        if (lTag == DT_NEEDED) {
            // Refused before the rest is read.
            if (lNames.size() == size_t(cMaxNeeded))
                return fail(mError, QStringLiteral("mehr als %1 benötigte Bibliotheken").arg(cMaxNeeded));
            // Names are kept as string table offsets, because DT_STRTAB may come after the
            // DT_NEEDED entries; a later DT_STRTAB or DT_STRSZ overwrites an earlier one.
            lNames.push_back(lValue);
        } else if (lTag == DT_STRTAB) {
            lStrTab = lValue;
            lHasStrTab = true;
        } else if (lTag == DT_STRSZ) {
            lStrSize = lValue;
            lHasStrSize = true;
        }
    }
    if (!lEnded)
        return fail(mError, QStringLiteral("dynamische Einträge ohne Ende"));
    // A file with no DT_NEEDED succeeds with an empty list, even without a string table.
    if (lNames.empty())
        return true;
    if (!lHasStrTab || !lHasStrSize)
        return fail(mError, QStringLiteral("Stringtabelle fehlt"));

    // The string table by its address: inside the file part of one load segment.
    quint64 lStrOffset = 0;
    bool lMapped = false;
    for (const TSegment &lLoad : lLoads) {
        // Subtraction keeps the checks from overflowing. Example: a load at address 0x1000, offset
        // 0x800, file size 0x400, and a table at 0x1100 of size 0x100 pass (0x100 < 0x400, 0x100
        // <= 0x300) and give offset 0x900. Only the first load segment that holds it counts.
        if (lStrTab >= lLoad.VirtualAddress && lStrTab - lLoad.VirtualAddress < lLoad.FileSize &&
            lStrSize <= lLoad.FileSize - (lStrTab - lLoad.VirtualAddress)) {
            lStrOffset = lLoad.Offset + (lStrTab - lLoad.VirtualAddress);
            lMapped = true;
            break;
        }
    }
    if (!lMapped || !mFile.within(lStrOffset, lStrSize))
        return fail(mError, QStringLiteral("Stringtabelle außerhalb der Segmente"));

    for (const quint64 lName : lNames) {
        if (lName >= lStrSize)
            return fail(mError, QStringLiteral("Bibliotheksname außerhalb der Stringtabelle"));
        // At most 4097 bytes are read, enough for a 4096-byte name and its terminator; a name at
        // offset 10 of a 20-byte table reads 10 bytes.
        const quint64 lLength = qMin(cMaxNameLength + 1, lStrSize - lName);
        QByteArray lText(qsizetype(lLength), '\0');
        if (!mFile.read(lStrOffset + lName, lText.data(), lLength))
            return fail(mError, QStringLiteral("Bibliotheksname unvollständig"));
        const qsizetype lEnd = lText.indexOf('\0');
        // lEnd 0 is an empty name; -1 means no terminator within the bytes read.
        if (lEnd <= 0 || quint64(lEnd) > cMaxNameLength)
            return fail(mError, QStringLiteral("Bibliotheksname leer oder ohne Ende"));
        lText.truncate(lEnd);
        // The dynamic loader would open a name with a slash as a path of its own.
        if (lText.contains('/'))
            return fail(mError, QStringLiteral("Bibliotheksname mit Pfad"));
        // The name the dynamic loader looks for must be the one checked, byte for byte.
        const QString lDecoded = QFile::decodeName(lText);
        // Bytes that do not come back unchanged after decoding and encoding are refused, so the
        // string returned names exactly the bytes in the file.
        if (QFile::encodeName(lDecoded) != lText)
            return fail(mError, QStringLiteral("Bibliotheksname kein gültiges UTF-8"));
        mNeeded << lDecoded;
    }
    return true;
}

} // namespace

bool ElfNeededLibraries(int mFd, QStringList &mNeeded, QString *mError)
{
    // Cleared at the start for failures before neededOf, and again at the end because names may
    // have been appended before a later name failed.
    mNeeded.clear();
    const TReader lFile(mFd);
    unsigned char lIdent[EI_NIDENT] = {};
    if (!lFile.read(0, lIdent, sizeof lIdent) || std::memcmp(lIdent, ELFMAG, SELFMAG) != 0)
        return fail(mError, QStringLiteral("keine ELF-Datei"));
    if (lIdent[EI_DATA] != ELFDATA2LSB)
        return fail(mError, QStringLiteral("nicht little-endian"));
    bool lOk = false;
    if (lIdent[EI_CLASS] == ELFCLASS64)
        lOk = neededOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(lFile, mNeeded, mError);
    else if (lIdent[EI_CLASS] == ELFCLASS32)
        lOk = neededOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(lFile, mNeeded, mError);
    else
        return fail(mError, QStringLiteral("unbekannte ELF-Klasse"));
    if (!lOk)
        mNeeded.clear();
    return lOk;
}

} // namespace zentrive
