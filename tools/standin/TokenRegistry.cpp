/*
 * Issues JWT-shaped access and refresh tokens and keeps them in two maps under one mutex. The
 * service uses them to look up the account behind an access token, to rotate a refresh token into
 * a new pair and to revoke tokens. Each access entry remembers the refresh token issued with it,
 * which lets revoke find the access tokens of a session. stateJson and restoreState carry the live
 * tokens across runs, with expiry times in whole seconds.
 */
#include "TokenRegistry.h"

#include <openssl/rand.h>

#include <ctime>
#include <stdexcept>

namespace {

constexpr auto refreshLifetime = std::chrono::hours(24 * 30);

// Unpadded base64url: each byte adds 8 bits, every full 6 bits becomes a character, and leftover
// bits are shifted up into one final character. So 1 byte gives 2 characters, 9 bytes give 12, and
// 32 bytes give 43.
std::string base64Url(const std::string &bytes)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    unsigned value = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        value = (value << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text += alphabet[(value >> bits) & 0x3f];
        }
    }
    if (bits > 0)
        text += alphabet[(value << (6 - bits)) & 0x3f];
    return text;
}

std::string randomBytes(size_t count)
{
    std::string bytes(count, '\0');
    // RAND_bytes returns 1 on success; any other result throws rather than returning the unfilled
    // string.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}

// Shaped like a signed JWT, as the service's tokens are ("use_jwt": 1); nothing checks the
// signature, the random part alone makes each token unique.
std::string makeToken(const std::string &email, const char *kind,
                      TokenRegistry::Clock::time_point expiresAt)
{
    const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::json claims = {
        {"sub", email},
        {"kind", kind},
        {"exp",
         std::chrono::duration_cast<std::chrono::seconds>(expiresAt.time_since_epoch()).count()},
        {"jti", base64Url(randomBytes(9))}};
    // The three parts are the encoded header, the encoded claims and 32 random bytes in the place
    // of a signature.
    return base64Url(header.dump()) + "." + base64Url(claims.dump()) + "." +
           base64Url(randomBytes(32));
}

} // namespace

TokenRegistry::Issued TokenRegistry::issue(const std::string &email)
{
    const std::lock_guard lock(m_mutex);
    return issueLocked(email);
}

// Expects m_mutex to be held already, so refresh can issue a new pair without locking twice.
TokenRegistry::Issued TokenRegistry::issueLocked(const std::string &email)
{
    const auto now = Clock::now();
    Issued issued;
    issued.accessExpiresAt = now + m_accessLifetime;
    issued.refreshExpiresAt = now + refreshLifetime;
    issued.accessToken = makeToken(email, "access", issued.accessExpiresAt);
    issued.refreshToken = makeToken(email, "refresh", issued.refreshExpiresAt);
    // The refresh token is stored with the access entry so that revoke can mark the entry.
    m_access[issued.accessToken] = {email, issued.refreshToken, issued.accessExpiresAt};
    m_refresh[issued.refreshToken] = {email, issued.refreshExpiresAt};
    return issued;
}

std::optional<std::string> TokenRegistry::accountForAccessToken(const std::string &token) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_access.find(token);
    // Expiry is exclusive: a token whose expiry equals now is already invalid.
    if (found == m_access.end() || found->second.revoked || found->second.expiresAt <= Clock::now())
        return std::nullopt;
    return found->second.account;
}

std::optional<TokenRegistry::Issued> TokenRegistry::refresh(const std::string &refreshToken)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_refresh.find(refreshToken);
    if (found == m_refresh.end() || found->second.expiresAt <= Clock::now())
        return std::nullopt;
    const std::string account = found->second.account;
    // The used refresh token is erased, so presenting it a second time finds nothing. The access
    // tokens issued with it stay valid until they expire or are revoked.
    m_refresh.erase(found);
    return issueLocked(account);
}

void TokenRegistry::revoke(const std::string &refreshToken)
{
    const std::lock_guard lock(m_mutex);
    m_refresh.erase(refreshToken);
    // This is a linear scan, because access entries are keyed by access token, not by refresh
    // token.
    for (auto &[token, entry] : m_access) {
        if (entry.refreshToken == refreshToken)
            entry.revoked = true;
    }
}

void TokenRegistry::revokeAllAccessTokens()
{
    const std::lock_guard lock(m_mutex);
    for (auto &[token, entry] : m_access)
        entry.revoked = true;
}

void TokenRegistry::setAccessLifetime(std::chrono::seconds lifetime)
{
    const std::lock_guard lock(m_mutex);
    m_accessLifetime = lifetime;
}

void TokenRegistry::clear()
{
    const std::lock_guard lock(m_mutex);
    m_access.clear();
    m_refresh.clear();
    // The access lifetime goes back to one hour, undoing any setAccessLifetime.
    m_accessLifetime = std::chrono::hours(1);
}

namespace {

long long secondsOf(TokenRegistry::Clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

TokenRegistry::Clock::time_point timeOf(const nlohmann::json &seconds)
{
    return TokenRegistry::Clock::time_point(std::chrono::seconds(seconds.get<long long>()));
}

} // namespace

nlohmann::json TokenRegistry::stateJson() const
{
    const std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    nlohmann::json access = nlohmann::json::array();
    for (const auto &[token, entry] : m_access) {
        // Revoked and expired tokens are left out, so a restored registry holds only tokens that
        // were usable when saved.
        if (!entry.revoked && entry.expiresAt > now)
            access.push_back({{"token", token},
                              {"account", entry.account},
                              {"refresh_token", entry.refreshToken},
                              {"expires_at", secondsOf(entry.expiresAt)}});
    }
    nlohmann::json refresh = nlohmann::json::array();
    for (const auto &[token, entry] : m_refresh) {
        if (entry.expiresAt > now)
            refresh.push_back({{"token", token},
                               {"account", entry.account},
                               {"expires_at", secondsOf(entry.expiresAt)}});
    }
    return {{"access", access}, {"refresh", refresh}};
}

void TokenRegistry::restoreState(const nlohmann::json &state)
{
    const std::lock_guard lock(m_mutex);
    // Entries are merged into the maps without clearing them, a token already present is
    // overwritten, and a missing array counts as empty. A missing field makes at() throw.
    for (const nlohmann::json &entry : state.value("access", nlohmann::json::array()))
        m_access[entry.at("token").get<std::string>()] = {
            entry.at("account").get<std::string>(), entry.at("refresh_token").get<std::string>(),
            timeOf(entry.at("expires_at"))};
    for (const nlohmann::json &entry : state.value("refresh", nlohmann::json::array()))
        m_refresh[entry.at("token").get<std::string>()] = {entry.at("account").get<std::string>(),
                                                           timeOf(entry.at("expires_at"))};
}

std::string TokenRegistry::isoText(Clock::time_point when)
{
    const std::time_t seconds = Clock::to_time_t(when);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}
