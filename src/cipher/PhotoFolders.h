#pragma once
// The sub-folders, beside the place the user chose, that encrypted photos and decrypted
// copies are written into: the windows and the command-line companion use the same ones.
namespace umbravue::cipher {

inline constexpr const char* EncryptedFolderName = "Шифрованное фото";
inline constexpr const char* DecryptedFolderName = "Дешифрованное фото";

}  // namespace umbravue::cipher
