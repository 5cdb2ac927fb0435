/*
 * Takes one archive member from its record to a finished file. The record is read and checked
 * first; the data of an accepted one is then expanded into a stream, a null sink or a temporary
 * file, and the sums decide whether the result counts. The public expansion calls share two
 * templates, one that opens the data from the archive and one for data already open. Decoder and
 * member data belong to the caller and carry the state between the steps: open, reset the input,
 * expand, check the final sum.
 */
#include "install/member_reading.h"

#include "archive/member_name.h"
#include "platform/dos/dos.h"

namespace vlm {

namespace {

template <class Output>
DataCheck expandOpened(LzhufDecoder& decoder, MemberData& data, const MemberRecord& record,
                       Output& output, const ExpandHooks* hooks) {
    DataCheck check;
    // An empty member has no stream and no final sum, so the decoder and the data are left alone
    // and the next record begins where the data would have.
    if (record.header.size == 0) {
        check.sound = true;
        check.nextRecord = record.dataPosition;
        return check;
    }
    resetInput(decoder, data);
    check.count = expandMember(decoder, record.header.size, output, hooks);
    checkFinalSum(decoder);
    // Data that ended inside the member has set the flag as well.
    check.sound = decoder.blockSumFailed == 0;
    // frameStream puts a pad byte after a final sum of 0, so the start of the next record depends
    // on the stored sum as well as on the position reached.
    check.nextRecord = recordAfterData(data.position(), decoder.storedSum);
    return check;
}

template <class Output>
DataCheck expandData(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                     const MemberRecord& record, Output& output, const ExpandHooks* hooks) {
    // For size 0 the data stays unopened; expandOpened returns before it would read from it.
    if (record.header.size != 0) data.open(archive, record);
    return expandOpened(decoder, data, record, output, hooks);
}

} // namespace

bool memberNameIsSafe(const unsigned char* name, int nameBytes) {
    // Not a place of its own choosing (wildcards would also make the existence test by
    // directory search match other files).
    if (checkMemberName(name, nameBytes) != NameCheck::Ok) return false;
    for (int i = 0; i < nameBytes && name[i] != 0; ++i)
        if (name[i] == '*' || name[i] == '?') return false;
    // Nor may a part of it name nothing on DOS (a device such as CON, a character DOS
    // refuses): no file could be made of the member.
    return dos::namesFiles(reinterpret_cast<const char*>(name));
}

RecordCheck readCheckedRecord(Stream& archive, long long archiveLength, MemberRecord& record) {
    switch (readMemberRecord(archive, archiveLength, record)) {
    case MemberRead::EndOfList:
        return RecordCheck::EndOfList;
    case MemberRead::FixedPartCut:
        return RecordCheck::CutShort;
    case MemberRead::NegativeNameLength:
    case MemberRead::Truncated:
        return RecordCheck::Damaged;
    case MemberRead::Member:
        break;
    }
    // The sum is judged before the name: with a wrong sum the name bytes may be garbage, and the
    // record should count as damaged, not as one with an unsafe name.
    if (!record.headerSumMatches) return RecordCheck::Damaged;
    if (!memberNameIsSafe(record.name, record.nameBytes)) return RecordCheck::UnsafeName;
    return RecordCheck::Member;
}

DataCheck expandCheckedData(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                            const MemberRecord& record, Stream& output, const ExpandHooks* hooks) {
    return expandData(decoder, data, archive, record, output, hooks);
}

DataCheck expandCheckedData(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                            const MemberRecord& record, NullSink& output,
                            const ExpandHooks* hooks) {
    return expandData(decoder, data, archive, record, output, hooks);
}

DataCheck expandOpenedData(LzhufDecoder& decoder, MemberData& data, const MemberRecord& record,
                           Stream& output, const ExpandHooks* hooks) {
    return expandOpened(decoder, data, record, output, hooks);
}

MemberFile expandIntoTemporary(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                               const MemberRecord& record, MemberTemporary& temporary,
                               const ExpandHooks* hooks, DataCheck& check) {
    check = expandCheckedData(decoder, data, archive, record, *temporary.stream(), hooks);
    if (!check.sound) {
        temporary.discard();
        return MemberFile::SumsFailed;
    }
    return finishTemporary(record, temporary);
}

MemberFile finishTemporary(const MemberRecord& record, MemberTemporary& temporary) {
    // Closing comes before the other two steps because it writes out buffered data, which would
    // change both the size and the time of the file.
    const bool written = temporary.close() == 0;
    dos::setFileTime(temporary.path(), memberDateTime(record.header.modificationTime));
    // Only a file that is too small counts as short, since an expansion may write more than the
    // header's size. With a size of 10000, a file of 8192 bytes is Short and one of 10000 or 10050
    // is Whole.
    if (!written ||
        dos::fileSizeBySearch(temporary.path()) < static_cast<long long>(record.header.size)) {
        temporary.discard();
        return MemberFile::Short;
    }
    return MemberFile::Whole;
}

} // namespace vlm
