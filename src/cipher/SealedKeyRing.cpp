#include "cipher/SealedKeyRing.h"

#include "cipher/CanonicalCode.h"
#include "cipher/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

// One pair's keys. Its own lock lets other pairs be looked up, and derived, while one is
// being derived, and lets two requests for the same pair derive it once.
struct SealedKeyRing::Slot {
    std::mutex mutex;
    std::shared_ptr<const SealedKeys> keys;
};

SealedKeyRing::SealedKeyRing(Derivation derive) : derive_(std::move(derive)) {}

SealedKeyRing::~SealedKeyRing() = default;  // the secret memory wipes itself

bool SealedKeyRing::setCode(std::u16string_view codeText)
{
    auto code = std::make_shared<const base::SecretBytes>(canonicalCodeBytes(codeText));
    if (code->empty()) return false;
    const std::lock_guard lock(mutex_);
    code_ = std::move(code);
    writingSalt_.reset();
    slots_.clear();
    return true;
}

bool SealedKeyRing::hasCode() const
{
    const std::lock_guard lock(mutex_);
    return code_ != nullptr;
}

void SealedKeyRing::clear()
{
    const std::lock_guard lock(mutex_);
    code_.reset();
    writingSalt_.reset();
    slots_.clear();
}

std::shared_ptr<const SealedKeys> SealedKeyRing::keysFor(const SealedSalt& salt,
                                                         SealedParams params)
{
    std::shared_ptr<Slot> slot;
    std::shared_ptr<const base::SecretBytes> code;
    {
        const std::lock_guard lock(mutex_);
        if (!code_) throw std::logic_error("no code for the sealed keys");
        std::shared_ptr<Slot>& entry = slots_[{salt, params}];
        if (!entry) entry = std::make_shared<Slot>();
        slot = entry;
        code = code_;
    }
    // A clear() meanwhile drops the slot from the ring: the keys then go to this caller only.
    const std::lock_guard lock(slot->mutex);
    if (!slot->keys) {
        LockedKey<SealedKeyLength> master;
        derive_(*code, salt, params, master.bytes());
        slot->keys = sealedKeysFromMaster(master.bytes(), salt, params);
    }
    return slot->keys;
}

std::shared_ptr<const SealedKeys> SealedKeyRing::writingKeys(SealedParams params)
{
    SealedSalt salt{};
    {
        const std::lock_guard lock(mutex_);
        if (!code_) throw std::logic_error("no code for the sealed keys");
        if (!writingSalt_) {
            ensureSodium();
            writingSalt_.emplace();
            randombytes_buf(writingSalt_->data(), writingSalt_->size());
        }
        salt = *writingSalt_;
    }
    return keysFor(salt, params);
}

SealedKeyRing& programSealedKeyRing()
{
    static SealedKeyRing ring;
    return ring;
}

}  // namespace umbravue::cipher
