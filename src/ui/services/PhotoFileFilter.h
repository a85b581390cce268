#pragma once
// The filter of the dialogs that pick ordinary photos: the plain viewer's Open action and
// the photos to encrypt. The caption lists thirteen patterns, the pattern part fifteen.
namespace umbravue::ui {

inline constexpr const char* PhotoFileFilter =
    "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
    "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*.rle";

}  // namespace umbravue::ui
