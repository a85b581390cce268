#include "cipher/SealedKeyRing.h"

#include "cipher/CanonicalCode.h"
#include "cipher/Sodium.h"

#include <sodium.h>
#include <stdexcept>

namespace umbravue::cipher {

// One pair's keys. Its own lock lets other pairs be looked up, and derived (as far as the
// memory budget lets them run at once), while one is being derived, and lets two requests
// for the same pair derive it once: the second waits for the first, also while the first
// waits for its turn in the budget.
struct SealedKeyRing::Slot {
    std::mutex mutex;
    // Null until a derivation has finished; when one throws it stays null, and the next keys()
    // call tries again.
    std::shared_ptr<const SealedKeys> keys;
};

namespace {

// The derivation, run once the budget has room for the memory it asks for.
SealedKeyRing::Derivation withinBudget(SealedKeyRing::Derivation derive, DerivationBudget& budget)
{
    return [derive = std::move(derive), &budget](std::span<const std::uint8_t> codeBytes,
                                                 const SealedSalt& salt, SealedParams params,
                                                 std::span<std::uint8_t, SealedKeyLength> master) {
        const DerivationBudget::Share share = budget.take(std::uint64_t{params.memoryKiB} * 1024);
        derive(codeBytes, salt, params, master);
    };
}

}  // namespace

SealedKeyRing::SealedKeyRing(Derivation derive, DerivationBudget& budget)
    : derive_(withinBudget(std::move(derive), budget))
{
}

SealedKeyRing::~SealedKeyRing() = default;  // the secret memory wipes itself

bool SealedKeyRing::setCode(std::u16string_view codeText)
{
    auto code = std::make_shared<const base::SecretBytes>(canonicalCodeBytes(codeText));
    if (code->empty()) return false;
    const std::lock_guard lock(mutex_);
    code_ = std::move(code);
    // The writing salt goes with the code, so files written under two codes in one session do not
    // share a salt.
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

SealedKeyRing::PendingKeys::PendingKeys(Derivation derive,
                                        std::shared_ptr<const base::SecretBytes> code,
                                        const SealedSalt& salt, SealedParams params,
                                        std::shared_ptr<Slot> slot)
    : derive_(std::move(derive)), code_(std::move(code)), salt_(salt), params_(params),
      slot_(std::move(slot))
{
}

std::shared_ptr<const SealedKeys> SealedKeyRing::PendingKeys::keys() const
{
    // A clear() meanwhile drops the slot from the ring: the keys then go to this caller only.
    const std::lock_guard lock(slot_->mutex);
    if (!slot_->keys) {
        // The master key is local to this block; the slot keeps only the key check and the content
        // key made from it.
        LockedKey<SealedKeyLength> master;
        derive_(*code_, salt_, params_, master.bytes());
        slot_->keys = sealedKeysFromMaster(master.bytes(), salt_, params_);
    }
    return slot_->keys;
}

SealedKeyRing::PendingKeys SealedKeyRing::pendingKeysFor(const SealedSalt& salt,
                                                         SealedParams params)
{
    const std::lock_guard lock(mutex_);
    return pendingKeysLocked(salt, params);
}

SealedKeyRing::PendingKeys SealedKeyRing::pendingKeysLocked(const SealedSalt& salt,
                                                            SealedParams params)
{
    if (!code_) throw std::logic_error("no code for the sealed keys");
    // For a new pair operator[] inserts a null pointer, which the next line fills. A known pair
    // yields the slot it already has, and that sharing is what limits it to one derivation.
    std::shared_ptr<Slot>& entry = slots_[{salt, params}];
    if (!entry) entry = std::make_shared<Slot>();
    return PendingKeys(derive_, code_, salt, params, entry);
}

std::shared_ptr<const SealedKeys> SealedKeyRing::keysFor(const SealedSalt& salt,
                                                         SealedParams params)
{
    return pendingKeysFor(salt, params).keys();
}

bool SealedKeyRing::holdsKeysFor(const SealedSalt& salt, SealedParams params) const
{
    const std::lock_guard lock(mutex_);
    return heldKeysLocked(salt, params) != nullptr;
}

std::shared_ptr<const SealedKeys> SealedKeyRing::heldKeysLocked(const SealedSalt& salt,
                                                                SealedParams params) const
{
    const auto found = slots_.find({salt, params});
    if (found == slots_.end()) return nullptr;
    // A slot whose lock is taken is being derived: asking would wait for it.
    const std::unique_lock slotLock(found->second->mutex, std::try_to_lock);
    return slotLock.owns_lock() ? found->second->keys : nullptr;
}

SealedKeyRing::PendingKeys SealedKeyRing::pendingKeysFor(const SealedSalt& salt,
                                                         SealedParams params,
                                                         const PendingKeys& sameCode)
{
    const std::lock_guard lock(mutex_);
    if (code_ == sameCode.code_) return pendingKeysLocked(salt, params);
    return PendingKeys(derive_, sameCode.code_, salt, params, std::make_shared<Slot>());
}

std::shared_ptr<const SealedKeys> SealedKeyRing::heldKeysFor(const SealedSalt& salt,
                                                             SealedParams params,
                                                             const PendingKeys& sameCode) const
{
    const std::lock_guard lock(mutex_);
    return code_ == sameCode.code_ ? heldKeysLocked(salt, params) : nullptr;
}

std::shared_ptr<const SealedKeys> SealedKeyRing::writingKeys(SealedParams params)
{
    return pendingWritingKeys(params).keys();
}

SealedKeyRing::PendingKeys SealedKeyRing::pendingWritingKeys(SealedParams params)
{
    const std::lock_guard lock(mutex_);
    if (!code_) throw std::logic_error("no code for the sealed keys");
    if (!writingSalt_) {
        ensureSodium();
        writingSalt_.emplace();
        randombytes_buf(writingSalt_->data(), writingSalt_->size());
    }
    // Calls the variant that expects the lock to be held: pendingKeysFor() would lock mutex_ a
    // second time on this thread, which std::mutex does not allow.
    return pendingKeysLocked(*writingSalt_, params);
}

SealedKeyRing& programSealedKeyRing()
{
    static SealedKeyRing ring;
    return ring;
}

}  // namespace umbravue::cipher
