#pragma once
// The filter of the dialogs that pick ordinary photos: the plain viewer's Open action and
// the photos to encrypt. The caption lists the thirteen classic patterns; the pattern part
// takes every ordinary photo extension, today's formats among them, and the video ones.
namespace umbravue::ui {

inline constexpr const char* PhotoFileFilter =
    "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
    "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*.rle"
    ";*.heic;*.heif;*.avif;*.webp;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf"
    ";*.mp4;*.mov;*.m4v;*.3gp;*.mkv;*.webm;*.avi";

}  // namespace umbravue::ui
