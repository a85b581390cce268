#pragma once
// The keys of the sealed format for one code, kept for the program session. Argon2id costs
// most of a second, so it runs once per (salt, parameters) pair, not once per file: a
// session writes its files with one salt of its own, or with the salt of the code's files
// already in the target folder (FolderWritingKeys), and a folder whose files use k salts
// costs k derivations to read. The code's canonical bytes and every derived key
// live in locked memory that no core dump holds, and are wiped by clear() (the program
// locks) and at exit. Safe to use from several threads at once.
#include "base/Wipe.h"
#include "cipher/DerivationBudget.h"
#include "cipher/SealedKeys.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace umbravue::cipher {

class SealedKeyRing {
    struct Slot;  // the keys of one salt and parameters

public:
    using Derivation =
        std::function<void(std::span<const std::uint8_t> codeBytes, const SealedSalt& salt,
                           SealedParams params, std::span<std::uint8_t, SealedKeyLength> master)>;

    // Tests pass their own derivation (to count the runs); the program uses Argon2id. Every
    // derivation takes the memory its parameters ask for from the budget first.
    explicit SealedKeyRing(Derivation derive = deriveMasterKey,
                           DerivationBudget& budget = programDerivationBudget());
    ~SealedKeyRing();
    SealedKeyRing(const SealedKeyRing&) = delete;
    SealedKeyRing& operator=(const SealedKeyRing&) = delete;

    // Takes a new code and forgets every key of the earlier one. False, and nothing changed,
    // when the text holds no counted unit.
    bool setCode(std::u16string_view codeText);
    bool hasCode() const;
    // Wipes the code and every derived key the ring holds. A reader or writer still open
    // keeps the keys it took until it closes.
    void clear();

    // The keys of one salt and parameters under the code that was set when they were asked
    // for, derived by the first keys() call of any holder and then kept by the ring (unless
    // the code changed meanwhile). Lets a window ask on its own thread and derive on another:
    // a code set or cleared in between does not change them.
    class PendingKeys {
    public:
        std::shared_ptr<const SealedKeys> keys() const;

    private:
        friend class SealedKeyRing;
        PendingKeys(Derivation derive, std::shared_ptr<const base::SecretBytes> code,
                    const SealedSalt& salt, SealedParams params, std::shared_ptr<Slot> slot);

        Derivation derive_;
        std::shared_ptr<const base::SecretBytes> code_;
        SealedSalt salt_;
        SealedParams params_;
        std::shared_ptr<Slot> slot_;
    };

    // The keys a file with this salt and these parameters was written with, derived on the
    // first request and kept. Throws std::logic_error when no code is set.
    std::shared_ptr<const SealedKeys> keysFor(const SealedSalt& salt, SealedParams params);
    PendingKeys pendingKeysFor(const SealedSalt& salt, SealedParams params);
    // True when keysFor() would answer at once: the keys are derived, not being derived.
    bool holdsKeysFor(const SealedSalt& salt, SealedParams params) const;
    // The keys everything written in this session is sealed with: one random salt, chosen
    // on the first request after setCode().
    std::shared_ptr<const SealedKeys> writingKeys(SealedParams params = DefaultSealedParams);
    PendingKeys pendingWritingKeys(SealedParams params = DefaultSealedParams);

    // The keys of another salt and parameters under the code `sameCode` was asked under: kept
    // by the ring while that code is still set, else derived for this caller only. So a batch
    // that took its keys when it started can pick the salt of its target folder later.
    PendingKeys pendingKeysFor(const SealedSalt& salt, SealedParams params,
                               const PendingKeys& sameCode);
    // Those keys when the ring holds them derived under that code, else null: never derives
    // and never waits.
    std::shared_ptr<const SealedKeys> heldKeysFor(const SealedSalt& salt, SealedParams params,
                                                  const PendingKeys& sameCode) const;

private:
    using SlotKey = std::pair<SealedSalt, SealedParams>;
    PendingKeys pendingKeysLocked(const SealedSalt& salt, SealedParams params);  // mutex_ held
    std::shared_ptr<const SealedKeys> heldKeysLocked(const SealedSalt& salt,
                                                     SealedParams params) const;  // mutex_ held

    Derivation derive_;
    mutable std::mutex mutex_;
    std::shared_ptr<const base::SecretBytes> code_;  // the canonical code bytes
    std::optional<SealedSalt> writingSalt_;
    std::map<SlotKey, std::shared_ptr<Slot>> slots_;
};

// The program's one ring; wiped when the program exits.
SealedKeyRing& programSealedKeyRing();

}  // namespace umbravue::cipher
