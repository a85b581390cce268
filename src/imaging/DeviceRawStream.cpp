#include "imaging/DeviceRawStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace umbravue::imaging {

DeviceRawStream::DeviceRawStream(QIODevice& device)
    : device_(device), start_(device.pos()), size_(std::max<qint64>(device.size() - start_, 0))
{
}

int DeviceRawStream::valid()
{
    return device_.isReadable() ? 1 : 0;
}

qint64 DeviceRawStream::readBytes(char* buffer, qint64 size)
{
    size = std::clamp<qint64>(size, 0, std::max<qint64>(size_ - position_, 0));
    if (size == 0) return 0;
    // A device that fails while it is read (a cut or changed encrypted file) ends the stream
    // there; LibRaw then reports the file as damaged. Nothing thrown may cross LibRaw.
    qint64 got = 0;
    try {
        if (device_.pos() != start_ + position_ && !device_.seek(start_ + position_)) return 0;
        got = std::max<qint64>(device_.read(buffer, size), 0);
    } catch (...) {
        got = 0;
    }
    position_ += got;
    return got;
}

int DeviceRawStream::read(void* buffer, size_t size, size_t count)
{
    // As fread: the number of whole items read.
    if (size == 0 || count == 0) return 0;
    const qint64 left = std::max<qint64>(size_ - position_, 0);
    const qint64 wanted = qint64(std::min<size_t>(size * count, size_t(left)));
    const qint64 got = readBytes(static_cast<char*>(buffer), wanted);
    return int(size_t(got) / size);
}

int DeviceRawStream::seek(INT64 offset, int whence)
{
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = position_;
    else if (whence == SEEK_END)
        base = size_;
    else if (whence != SEEK_SET)
        return -1;
    // As a file: a position past the end may be taken (reads there give nothing), one before
    // the start may not. LibRaw's own memory stream clamps instead, and its directory parser
    // then reads past its buffers on some damaged files.
    if (offset < -base || offset > std::numeric_limits<qint64>::max() - base) return -1;
    position_ = base + offset;
    return 0;
}

INT64 DeviceRawStream::tell()
{
    return position_;
}

INT64 DeviceRawStream::size()
{
    return size_;
}

int DeviceRawStream::get_char()
{
    unsigned char byte = 0;
    return readBytes(reinterpret_cast<char*>(&byte), 1) == 1 ? byte : -1;
}

char* DeviceRawStream::gets(char* text, int capacity)
{
    // As fgets: up to capacity - 1 bytes, through the first newline.
    if (capacity <= 0) return nullptr;
    int length = 0;
    while (length < capacity - 1) {
        const int byte = get_char();
        if (byte < 0) break;
        text[length++] = char(byte);
        if (byte == '\n') break;
    }
    text[length] = '\0';
    return length > 0 ? text : nullptr;
}

int DeviceRawStream::scanf_one(const char* format, void* value)
{
    // LibRaw asks for one number ("%d", "%f") in the text headers of a few formats: the next
    // word, read up to white space, is parsed with sscanf.
    char word[32] = {};
    int length = 0;
    int byte = get_char();
    while (byte >= 0 && std::isspace(byte)) byte = get_char();
    while (byte >= 0 && !std::isspace(byte) && length < int(sizeof(word)) - 1) {
        word[length++] = char(byte);
        byte = get_char();
    }
    if (length == 0) return -1;
    return std::sscanf(word, format, value);  // NOLINT(cert-err34-c): the count is the result
}

int DeviceRawStream::eof()
{
    return position_ >= size_ ? 1 : 0;
}

void* DeviceRawStream::make_jas_stream()
{
    return nullptr;  // JPEG 2000 sensor data (RED cameras) is not read
}

}  // namespace umbravue::imaging
