#include "imaging/LosslessJpegTurn.h"

#include "base/HugePageMemory.h"
#include "imaging/JpegBlockSymmetry.h"

#include <array>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <jpeglib.h>

// The transform runs on libjpeg's coefficient interface. libjpeg keeps the blocks of a whole
// photo in "virtual arrays" of its memory manager, which zeroes them row by row and takes
// them from fresh 4 KiB pages: for a 24-megapixel photo that bookkeeping cost more than the
// transform. So the memory manager's methods are replaced for the arrays of this transform:
// the source blocks live in huge pages that come zeroed, and the turned blocks are never
// stored at all; the encoder's request for a row of them is answered by turning that row
// out of the source.

namespace umbravue::imaging {
namespace {

// One component's DCT blocks of the source, whole in memory.
struct SourceBlocks {
    base::HugePageMemory memory;
    JBLOCKARRAY rows = nullptr;
    JDIMENSION rowCount = 0;
};

// One component's turned blocks, made a row of MCUs at a time as the encoder asks for them.
struct TurnedBlocks {
    const SourceBlocks* source = nullptr;
    unsigned rows = 0, columns = 0;  // of real blocks in the turned component
    std::vector<JCOEF> strip;        // stripRows rows of whole MCUs' blocks
    std::vector<JBLOCKROW> stripRows;
};

using AccessMethod = JBLOCKARRAY (*)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION,
                                     boolean);

// Everything libjpeg's callbacks reach. libjpeg reports a fatal error by calling error_exit,
// which returns to transcode()'s setjmp; nothing between them owns resources.
struct Session {
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    jpeg_error_mgr errors{};
    jpeg_destination_mgr destination{};
    std::jmp_buf failed{};
    bool sourceCreated = false, targetCreated = false;

    JpegBlockSymmetry symmetry;
    std::array<SourceBlocks, MAX_COMPONENTS> sourceBlocks;
    int sourceBlockCount = 0;
    std::array<TurnedBlocks, MAX_COMPONENTS> turnedBlocks;
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> turnedHandles{};
    AccessMethod librarySourceAccess = nullptr;
    AccessMethod libraryTargetAccess = nullptr;

    QByteArray output;

    ~Session()
    {
        if (targetCreated) jpeg_destroy_compress(&target);
        if (sourceCreated) jpeg_destroy_decompress(&source);
    }
};

Session& sessionOf(j_common_ptr info)
{
    return *static_cast<Session*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(sessionOf(info).failed, 1);
}

// A warning means damaged data libjpeg got past: the photo is not turned from it.
void failOnWarning(j_common_ptr info, int level)
{
    if (level < 0) fail(info);
}

template <typename Blocks> jvirt_barray_ptr handleOf(Blocks& blocks)
{
    return reinterpret_cast<jvirt_barray_ptr>(&blocks);
}

jvirt_barray_ptr requestSourceBlocks(j_common_ptr info, int /*pool*/, boolean /*preZero*/,
                                     JDIMENSION blocksPerRow, JDIMENSION rowCount,
                                     JDIMENSION /*maxAccess*/)
{
    Session& session = sessionOf(info);
    if (session.sourceBlockCount == MAX_COMPONENTS) fail(info);
    SourceBlocks& blocks = session.sourceBlocks[std::size_t(session.sourceBlockCount++)];
    const std::size_t blockBytes = std::size_t(blocksPerRow) * rowCount * sizeof(JBLOCK);
    // Fresh pages read as zero, as libjpeg asks of arrays it fills scan by scan.
    blocks.memory = base::HugePageMemory(blockBytes + rowCount * sizeof(JBLOCKROW));
    if (blocks.memory.empty()) fail(info);
    auto* first = reinterpret_cast<JBLOCKROW>(blocks.memory.data());
    blocks.rows = reinterpret_cast<JBLOCKARRAY>(blocks.memory.data() + blockBytes);
    blocks.rowCount = rowCount;
    for (JDIMENSION row = 0; row < rowCount; ++row) blocks.rows[row] = first + row * blocksPerRow;
    return handleOf(blocks);
}

JBLOCKARRAY accessSourceBlocks(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION startRow,
                               JDIMENSION rowCount, boolean writable)
{
    Session& session = sessionOf(info);
    for (int i = 0; i < session.sourceBlockCount; ++i) {
        SourceBlocks& blocks = session.sourceBlocks[std::size_t(i)];
        if (handle != handleOf(blocks)) continue;
        if (startRow > blocks.rowCount || rowCount > blocks.rowCount - startRow) fail(info);
        return blocks.rows + startRow;
    }
    return session.librarySourceAccess(info, handle, startRow, rowCount, writable);
}

void turnRows(const JpegBlockSymmetry& symmetry, TurnedBlocks& turned, JDIMENSION startRow,
              JDIMENSION rowCount)
{
    for (JDIMENSION i = 0; i < rowCount && startRow + i < turned.rows; ++i) {
        JBLOCKROW out = turned.stripRows[i];
        for (unsigned column = 0; column < turned.columns; ++column) {
            const BlockPosition from =
                symmetry.sourceOf({startRow + i, column}, turned.rows, turned.columns);
            const JCOEF* in = turned.source->rows[from.row][from.column];
            JCOEF* block = out[column];
            for (std::size_t k = 0; k < DCTSIZE2; ++k)
                block[k] = JCOEF(symmetry.sign[k] * in[symmetry.from[k]]);
        }
    }
}

JBLOCKARRAY accessTurnedBlocks(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION startRow,
                               JDIMENSION rowCount, boolean writable)
{
    Session& session = sessionOf(info);
    for (int i = 0; i < session.target.num_components; ++i) {
        TurnedBlocks& turned = session.turnedBlocks[std::size_t(i)];
        if (handle != handleOf(turned)) continue;
        if (writable || rowCount > turned.stripRows.size()) fail(info);
        turnRows(session.symmetry, turned, startRow, rowCount);
        return turned.stripRows.data();
    }
    return session.libraryTargetAccess(info, handle, startRow, rowCount, writable);
}

// The output grows in the session's byte array, so the finished JPEG is not copied again.
void startOutput(j_compress_ptr info)
{
    Session& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    session.destination.next_output_byte = reinterpret_cast<JOCTET*>(session.output.data());
    session.destination.free_in_buffer = std::size_t(session.output.size());
}

bool grow(QByteArray& bytes) noexcept
{
    try {
        bytes.resize(bytes.size() + bytes.size() / 2 + 65536);
        return true;
    } catch (...) {
        return false;  // nothing may be thrown through libjpeg's frames
    }
}

boolean growOutput(j_compress_ptr info)
{
    Session& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    const qsizetype used = session.output.size();  // libjpeg asks for more when all is full
    if (!grow(session.output)) fail(reinterpret_cast<j_common_ptr>(info));
    session.destination.next_output_byte = reinterpret_cast<JOCTET*>(session.output.data() + used);
    session.destination.free_in_buffer = std::size_t(session.output.size() - used);
    return TRUE;
}

void endOutput(j_compress_ptr info)
{
    Session& session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    session.output.truncate(session.output.size() - qsizetype(session.destination.free_in_buffer));
}

// A mirrored side made of partial MCUs would move its padding blocks into the picture.
bool mirroredSidesAreWholeMcus(const jpeg_decompress_struct& source,
                               const JpegBlockSymmetry& symmetry)
{
    const bool wholeWidth = source.image_width % (source.max_h_samp_factor * DCTSIZE) == 0;
    const bool wholeHeight = source.image_height % (source.max_v_samp_factor * DCTSIZE) == 0;
    const bool columnsWhole = symmetry.transposes ? wholeHeight : wholeWidth;
    const bool rowsWhole = symmetry.transposes ? wholeWidth : wholeHeight;
    return (!symmetry.mirrorsColumns || columnsWhole) && (!symmetry.mirrorsRows || rowsWhole);
}

// The turned components' shapes and their row buffers, from the source's.
void prepareTurnedBlocks(Session& session)
{
    const bool transposes = session.symmetry.transposes;
    for (int i = 0; i < session.source.num_components; ++i) {
        const jpeg_component_info& from = session.source.comp_info[i];
        TurnedBlocks& turned = session.turnedBlocks[std::size_t(i)];
        turned.rows = transposes ? from.width_in_blocks : from.height_in_blocks;
        turned.columns = transposes ? from.height_in_blocks : from.width_in_blocks;
        const auto mcuColumns = unsigned(transposes ? from.v_samp_factor : from.h_samp_factor);
        const auto mcuRows = std::size_t(transposes ? from.h_samp_factor : from.v_samp_factor);
        const std::size_t stride = (turned.columns + mcuColumns - 1) / mcuColumns * mcuColumns;
        turned.strip.assign(stride * mcuRows * DCTSIZE2, 0);
        turned.stripRows.resize(mcuRows);
        for (std::size_t row = 0; row < mcuRows; ++row)
            turned.stripRows[row] =
                reinterpret_cast<JBLOCKROW>(turned.strip.data() + row * stride * DCTSIZE2);
        session.turnedHandles[std::size_t(i)] = handleOf(turned);
    }
}

// Each turned component reads the source blocks libjpeg decoded its component into.
bool findSourceBlocks(Session& session, const jvirt_barray_ptr* decoded)
{
    for (int i = 0; i < session.source.num_components; ++i) {
        TurnedBlocks& turned = session.turnedBlocks[std::size_t(i)];
        turned.source = nullptr;
        for (int j = 0; j < session.sourceBlockCount; ++j)
            if (decoded[i] == handleOf(session.sourceBlocks[std::size_t(j)]))
                turned.source = &session.sourceBlocks[std::size_t(j)];
        if (!turned.source) return false;
    }
    return true;
}

void transposeParameters(jpeg_compress_struct& target)
{
    std::swap(target.image_width, target.image_height);
    std::swap(target.X_density, target.Y_density);
    for (int i = 0; i < target.num_components; ++i)
        std::swap(target.comp_info[i].h_samp_factor, target.comp_info[i].v_samp_factor);
    for (JQUANT_TBL* table : target.quant_tbl_ptrs) {
        if (!table) continue;
        for (int row = 0; row < DCTSIZE; ++row)
            for (int column = row + 1; column < DCTSIZE; ++column)
                std::swap(table->quantval[row * DCTSIZE + column],
                          table->quantval[column * DCTSIZE + row]);
    }
}

void startSource(Session& session, QByteArrayView jpeg)
{
    session.source.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = fail;
    session.errors.emit_message = failOnWarning;
    session.source.client_data = &session;
    jpeg_create_decompress(&session.source);
    session.sourceCreated = true;
    session.librarySourceAccess = session.source.mem->access_virt_barray;
    session.source.mem->request_virt_barray = requestSourceBlocks;
    session.source.mem->access_virt_barray = accessSourceBlocks;
    jpeg_mem_src(&session.source, reinterpret_cast<const unsigned char*>(jpeg.data()),
                 static_cast<unsigned long>(jpeg.size()));
}

void startTarget(Session& session)
{
    session.target.err = &session.errors;
    session.target.client_data = &session;
    jpeg_create_compress(&session.target);
    session.targetCreated = true;
    session.libraryTargetAccess = session.target.mem->access_virt_barray;
    session.target.mem->access_virt_barray = accessTurnedBlocks;
    session.destination.init_destination = startOutput;
    session.destination.empty_output_buffer = growOutput;
    session.destination.term_destination = endOutput;
    session.target.dest = &session.destination;
}

// Only libjpeg's frames and the callbacks above lie between a longjmp and this function, and
// none of them has locals that need destroying.
bool transcode(Session& session, QByteArrayView jpeg)
{
    if (setjmp(session.failed)) return false;
    startSource(session, jpeg);
    jpeg_read_header(&session.source, TRUE);
    if (!mirroredSidesAreWholeMcus(session.source, session.symmetry)) return false;
    prepareTurnedBlocks(session);
    if (!findSourceBlocks(session, jpeg_read_coefficients(&session.source))) return false;

    startTarget(session);
    jpeg_copy_critical_parameters(&session.source, &session.target);
    if (session.symmetry.transposes) transposeParameters(session.target);
    jpeg_write_coefficients(&session.target, session.turnedHandles.data());
    jpeg_finish_compress(&session.target);
    jpeg_finish_decompress(&session.source);
    return true;
}

}  // namespace

std::optional<QByteArray> transformJpegLosslessly(QByteArrayView jpeg, PlaneSymmetry symmetry)
{
    const std::optional<JpegBlockSymmetry> blocks = jpegBlockSymmetryOf(symmetry);
    if (!blocks || jpeg.isEmpty()) return std::nullopt;
    try {
        auto session = std::make_unique<Session>();
        session->symmetry = *blocks;
        // The turned JPEG is about as large as the photo; the output grows if it is larger.
        session->output.resize(jpeg.size() + jpeg.size() / 8 + 65536);
        if (!transcode(*session, jpeg)) return std::nullopt;
        return std::move(session->output);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace umbravue::imaging
