// The display-list writer: record space reserved in a chain of blocks, flushed
// as framed blocks of type 245; text blocks composed and written at once; all
// bytes handed to the stream consumer in pieces of at most 4096 bytes.
#include <cstddef>
#include <cstring>

#include "render/gr_pdev.h"
#include "render/gr_script.h"

// The inline block's data follows its header as a pool block's does.
static_assert(offsetof(OutputStream, inlineData) == offsetof(OutputStream, inlineBlock) + sizeof(DisplayListBlock));

namespace {

uint8_t* DataOf(DisplayListBlock* block) { return reinterpret_cast<uint8_t*>(block + 1); }

void PutHeader(uint8_t* out, uint8_t type, uint32_t length) {
    out[0] = type;
    out[1] = out[2] = out[3] = 0;
    out[4] = static_cast<uint8_t>(length);
    out[5] = static_cast<uint8_t>(length >> 8);
    out[6] = static_cast<uint8_t>(length >> 16);
    out[7] = static_cast<uint8_t>(length >> 24);
}

[[nodiscard]] int WriteHeader(OutputStream* s, uint8_t type, uint32_t length) {
    uint8_t header[kGrBlockHeaderSize];
    PutHeader(header, type, length);
    return GrWriteToConsumer(s, header, sizeof header);
}

// Frees every block after the mark's block and makes that block current again.
void DropBlocksAfter(OutputStream* s, DisplayListBlock* keep) {
    for (DisplayListBlock* block = keep->next; block;) {
        DisplayListBlock* next = block->next;
        GrPoolFree(s->owner->pool, block);
        block = next;
    }
    keep->next = nullptr;
    s->current = keep;
}

// Writes every block of the chain as a 245 block; the first page of a
// job-binder job is dropped unwritten.
int GrWriteRecordBlocks(OutputStream* s) {
    const Pdev* pdev = s->owner;
    if (pdev->jobBinder && pdev->pageCounter == 1) return 1;
    for (DisplayListBlock* block = s->head; block; block = block->next) {
        const auto used = static_cast<uint32_t>(block->write - DataOf(block));
        if (!WriteHeader(s, kGrBlockRecords, used) || !GrWriteToConsumer(s, DataOf(block), used)) return 0;
    }
    return 1;
}

}  // namespace

void GrStreamReset(OutputStream* s) {
    s->inlineBlock.next = nullptr;
    s->inlineBlock.write = s->inlineData;
    s->inlineBlock.end = s->inlineData + kGrBlockDataSize;
    s->head = s->current = &s->inlineBlock;
    s->pending = 0;
    s->records = 0;
}

// A record that would reach the end of the current block, even exactly, goes
// into a new block; more than 1 MB pending is flushed first.
void* GrReserveRecord(OutputStream* s, uint32_t size) {
    DisplayListBlock* current = s->current;
    uint32_t pending = 0;
    if (size == 0 || __builtin_add_overflow(s->pending, size, &pending)) return nullptr;
    if (size >= static_cast<size_t>(current->end - current->write)) {
        if (s->pending > kGrFlushThreshold) {
            if (!GrFlushStream(s)) return nullptr;
            current = s->current;
            pending = size;
        }
        const size_t data = static_cast<size_t>((size - 1) / kGrBlockDataSize) * kGrBlockDataSize + kGrBlockDataSize;
        auto* block = static_cast<DisplayListBlock*>(GrPoolAlloc(s->owner->pool, sizeof(DisplayListBlock) + data));
        if (!block) return nullptr;
        block->next = nullptr;
        block->write = DataOf(block);
        block->end = DataOf(block) + data;
        current->next = block;
        s->current = current = block;
    }
    uint8_t* record = current->write;
    current->write += size;
    s->pending = pending;
    s->records += 1;
    return record;
}

// Moves the write position back to the end given, rounded up to 4; an address
// outside the used part of the current block is ignored. Pending bytes keep
// the whole reservation.
void GrTrimRecord(OutputStream* s, void* end) {
    DisplayListBlock* current = s->current;
    auto* at = static_cast<uint8_t*>(end);
    uint8_t* data = DataOf(current);
    if (at < data || at > current->write) return;
    const size_t offset = (static_cast<size_t>(at - data) + 3) & ~static_cast<size_t>(3);
    if (data + offset <= current->write) current->write = data + offset;
}

int GrFlushStream(OutputStream* s) {
    if (s->pending == 0) return 1;
    const int result = GrWriteRecordBlocks(s);
    DropBlocksAfter(s, &s->inlineBlock);
    GrStreamReset(s);
    s->flushes += 1;
    return result;
}

// Once a write has failed the stream is broken for good: nothing more goes out,
// so that no record is ever cut off in the middle on the wire.
int GrWriteToConsumer(OutputStream* s, const void* data, uint32_t length) {
    Pdev* pdev = s->owner;
    if (pdev->flags & kGrPdevAborted) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const uint32_t piece = length < kGrWritePiece ? length : kGrWritePiece;
        if (s->consumer && s->write) {
            DWORD written = 0;
            if (!s->write(s->spool, const_cast<uint8_t*>(bytes), piece, &written) || written != piece) {
                pdev->flags |= kGrPdevAborted;
                return 0;
            }
        }
        bytes += piece;
        length -= piece;
    }
    return 1;
}

// Runs the script twice, to measure and to write into a buffer of exactly the
// measured length; a failed script, or a render pass that does not reach that
// length, writes nothing. Without a runner (no script) the block is empty.
int GrWriteTextBlock(OutputStream* s, SettingsContext* ctx, uint8_t type, GrScriptRunner runner) {
    DWORD length = 0;
    if (runner && runner(ctx, 0, nullptr, 0, &length) < 0) return 0;
    size_t size = 0;
    if (__builtin_add_overflow(static_cast<size_t>(length), kGrBlockHeaderSize + 4, &size)) return 0;
    auto* buffer = static_cast<uint8_t*>(GrPoolAlloc(s->owner->pool, size));
    if (!buffer) return 0;
    memset(buffer, 0, size);
    PutHeader(buffer, type, length);
    int result = 1;
    if (runner) {
        DWORD written = 0;
        if (runner(ctx, 1, reinterpret_cast<char*>(buffer + kGrBlockHeaderSize), length, &written) < 0 ||
            written != length)
            result = 0;
    }
    if (result) result = GrWriteToConsumer(s, buffer, kGrBlockHeaderSize + length);
    GrPoolFree(s->owner->pool, buffer);
    return result;
}

int GrWriteJobHeader(OutputStream* s, SettingsContext* ctx) {
    return GrWriteTextBlock(s, ctx, kGrBlockJobHeader, GrScriptJobStart);
}

int GrWritePageHeader(OutputStream* s, SettingsContext* ctx) {
    return GrWriteTextBlock(s, ctx, kGrBlockPageHeader, GrScriptPageStart) &&
           WriteHeader(s, kGrBlockPageHeaderEnd, 0);
}

int GrWritePageTrailer(OutputStream* s, SettingsContext* ctx) {
    return GrWriteTextBlock(s, ctx, kGrBlockPageTrailer, GrScriptPageEnd);
}

// The name is the document's name: outside text, so it is made safe before it
// stands between the quotes.
int GrWriteJobNameLine(OutputStream* s, const char* name, DWORD length) {
    static const char kLead[] = "@PJL SET JOBNAME = \"";
    static const char kTail[] = "\"\r\n";
    char line[sizeof kLead - 1 + kGrJobNameMax + sizeof kTail - 1];
    GrTextSink sink{line, sizeof line, 0, false};
    GrSinkAppend(&sink, kLead, sizeof kLead - 1);
    GrSinkAppendOutside(&sink, name, name ? (length < kGrJobNameMax ? length : kGrJobNameMax) : 0);
    GrSinkAppend(&sink, kTail, sizeof kTail - 1);
    if (sink.overflow) return 0;
    const auto used = static_cast<uint32_t>(sink.position);
    return WriteHeader(s, kGrBlockJobHeader, used) && GrWriteToConsumer(s, line, used);
}

// Raw bytes without a block header, after everything pending.
int GrWritePassThrough(OutputStream* s, const void* data, uint32_t length) {
    return GrFlushStream(s) && GrWriteToConsumer(s, data, length);
}

GrStreamMark GrStreamMarkRecord(const OutputStream* s, void* record) {
    return GrStreamMark{s->current, static_cast<uint8_t*>(record), s->flushes};
}

int GrStreamTakeBack(OutputStream* s, const GrStreamMark& mark) {
    if (mark.flushes != s->flushes) return 0;
    DropBlocksAfter(s, mark.block);
    mark.block->write = mark.write;
    return 1;
}
