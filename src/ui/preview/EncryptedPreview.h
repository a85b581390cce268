#pragma once
// The main window's preview: its encrypted photos as thumbnails, deciphered in memory only. It
// stays above other windows and has only the close box; its copy writes a decrypted copy.
#include "ui/preview/PreviewWindow.h"

namespace umbravue::ui {

class EncryptedPreview : public PreviewWindow {
    Q_OBJECT
public:
    explicit EncryptedPreview(PreviewHost& main);

    // "Копировать - C": the photo under the pointer, decrypted, under its recorded extension.
    void copyPhoto() override;

protected:
    // Deciphered in memory and decoded.
    ThumbnailLoad thumbnailLoad() const override;
    // The photo's own name, also where its file is named by a hash, and its real size; a
    // photo of the older format is marked as not authenticated.
    void describePhoto(const std::filesystem::path& path, const TellDescription& tell) override;
};

}  // namespace umbravue::ui
