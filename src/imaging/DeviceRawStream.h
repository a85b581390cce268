#pragma once
// LibRaw reads a camera's raw file through this stream over a random-access device: it reads
// the headers and then only the parts it decodes (an embedded preview, or the sensor data),
// so an encrypted photo is deciphered as it is read and never copied whole.
#include <QIODevice>

#include <libraw/libraw_datastream.h>

namespace umbravue::imaging {

class DeviceRawStream final : public LibRaw_abstract_datastream {
public:
    // The raw file starts at the device's current position.
    explicit DeviceRawStream(QIODevice& device);

    int valid() override;
    int read(void* buffer, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override;
    INT64 size() override;
    int get_char() override;
    char* gets(char* text, int capacity) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override;
    void* make_jas_stream() override;

private:
    // Reads up to size bytes at the stream's position and advances; the count read.
    qint64 readBytes(char* buffer, qint64 size);

    QIODevice& device_;
    qint64 start_;
    qint64 size_;
    qint64 position_ = 0;
};

}  // namespace umbravue::imaging
