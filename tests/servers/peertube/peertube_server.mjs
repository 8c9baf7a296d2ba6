// A PeerTube-compatible instance for the sign-in tests: the sign-in routes
// only, with tokens issued by @node-oauth/oauth2-server (the OAuth library
// the real server uses) behind express. It listens on 127.0.0.1 and a free
// port and prints "INSTANCE <url>", where the url names the host as
// "localhost": like a real instance it gives its client credentials only to
// requests whose Host is that configured name. With TLS=1 it speaks HTTPS
// with the certificate in tests/fixtures/tls.
//
// Every account's password is "correct horse". Accounts: "admin" (role 0),
// "moderator" (1), "user" (2), "twofactor" (an administrator with the
// two-factor code "123456"). The user names "server-error", "not-json" and
// "throttled" get a 503 problem, a 502 HTML page and a 429 with Retry-After.
//
// For the tests beside the API: POST /test/expire-access-tokens makes every
// access token issued so far expire (their refresh tokens stay valid);
// GET /test/state tells how often the client credentials were fetched and
// which tokens were revoked.
import { readFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { createRequire } from 'node:module';

// The pinned packages installed by scripts/setup under third_party/.
const require = createRequire(new URL('../../../third_party/package.json', import.meta.url));
const express = require('express');
const OAuth2Server = require('@node-oauth/oauth2-server');
const { OAuthError, Request, Response } = OAuth2Server;

const password = 'correct horse';
const accounts = {
    admin: { id: 1, role: 0 },
    moderator: { id: 2, role: 1 },
    user: { id: 3, role: 2 },
    twofactor: { id: 4, role: 0, otp: '123456' },
};
const roleLabels = ['Administrator', 'Moderator', 'User'];
const client = { id: 'local-client-id', clientSecret: 'local-client-secret', grants: ['password', 'refresh_token'] };

class MissingTwoFactorError extends OAuthError {
    constructor() {
        super('Missing two factor header', { code: 401, name: 'missing_two_factor' });
    }
}
class InvalidTwoFactorError extends OAuthError {
    constructor() {
        super('Invalid two factor header', { code: 400, name: 'invalid_two_factor' });
    }
}

const tokens = new Map(); // access token -> saved token
const refreshTokens = new Map(); // refresh token -> saved token
const revoked = [];
let clientFetches = 0;

// The model sees the request's two-factor header, as the real server's does.
function modelFor(req) {
    return {
        async getClient(id, secret) {
            return id === client.id && (secret === undefined || secret === client.clientSecret) ? client : null;
        },
        async getUser(username, given) {
            const account = Object.hasOwn(accounts, username) ? accounts[username] : null;
            if (!account || given !== password)
                return null; // invalid_grant
            if (account.otp) {
                const code = req.headers['x-peertube-otp'];
                if (!code)
                    throw new MissingTwoFactorError();
                if (code !== account.otp)
                    throw new InvalidTwoFactorError();
            }
            return { username, ...account };
        },
        async saveToken(token, savedClient, user) {
            const saved = { ...token, client: savedClient, user };
            tokens.set(token.accessToken, saved);
            refreshTokens.set(token.refreshToken, saved);
            return saved;
        },
        async getAccessToken(accessToken) {
            return tokens.get(accessToken) ?? null;
        },
        async getRefreshToken(refreshToken) {
            return refreshTokens.get(refreshToken) ?? null;
        },
        async revokeToken(token) {
            return revokeSaved(refreshTokens.get(token.refreshToken));
        },
    };
}

function revokeSaved(saved) {
    if (!saved)
        return false;
    tokens.delete(saved.accessToken);
    refreshTokens.delete(saved.refreshToken);
    revoked.push(saved.accessToken);
    return true;
}

function oauthFor(req) {
    return new OAuth2Server({
        model: modelFor(req),
        accessTokenLifetime: 24 * 3600,
        refreshTokenLifetime: 28 * 24 * 3600,
    });
}

// Errors as the real server sends them: problem+json naming the error code.
function fail(res, status, code, title) {
    res.status(status).type('application/problem+json').send(JSON.stringify({
        type: 'about:blank',
        title, detail: title, status, code,
    }));
}

async function authenticated(req, res) {
    try {
        return await oauthFor(req).authenticate(new Request(req), new Response(res));
    } catch (err) {
        fail(res, 401, 'invalid_token', 'Token is invalid');
        return null;
    }
}

const app = express();
let configuredHost = '';

app.get('/api/v1/oauth-clients/local', (req, res) => {
    if (req.headers.host !== configuredHost)
        return fail(res, 403, 'forbidden', `Getting client tokens for host ${req.headers.host} is forbidden`);
    ++clientFetches;
    res.json({ client_id: client.id, client_secret: client.clientSecret });
});

app.post('/api/v1/users/token', express.urlencoded({ extended: false }), async (req, res) => {
    const username = req.body.username;
    if (username === 'server-error')
        return fail(res, 503, 'service_unavailable', 'Service unavailable');
    if (username === 'not-json')
        return res.status(502).type('text/html').send('<html><body>502 Bad Gateway</body></html>');
    if (username === 'throttled')
        return res.status(429).set('Retry-After', '60').type('text/plain').send('Too many requests, please try again later.');
    const response = new Response(res);
    try {
        const token = await oauthFor(req).token(new Request(req), response);
        res.json({
            token_type: 'Bearer',
            access_token: token.accessToken,
            refresh_token: token.refreshToken,
            expires_in: Math.round((token.accessTokenExpiresAt - Date.now()) / 1000),
            refresh_token_expires_in: Math.round((token.refreshTokenExpiresAt - Date.now()) / 1000),
        });
    } catch (err) {
        if (err instanceof MissingTwoFactorError)
            res.set('x-peertube-otp', 'required; app');
        fail(res, err.code ?? 500, err.name ?? 'server_error', err.message);
    }
});

app.get('/api/v1/users/me', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    const { user } = token;
    res.json({
        id: user.id,
        username: user.username,
        role: { id: user.role, label: roleLabels[user.role] },
        account: { name: user.username, displayName: user.username },
        videoChannels: [{ id: user.id, name: `${user.username}_channel`, displayName: `${user.username} channel` }],
        videoQuota: -1,
        videoQuotaDaily: -1,
    });
});

app.post('/api/v1/users/revoke-token', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    revokeSaved(tokens.get(token.accessToken));
    res.json({});
});

app.post('/test/expire-access-tokens', (req, res) => {
    for (const saved of tokens.values())
        saved.accessTokenExpiresAt = new Date(Date.now() - 1000);
    res.json({});
});

app.get('/test/state', (req, res) => res.json({ clientFetches, revoked }));

const fixtures = new URL('../../fixtures/tls/', import.meta.url);
const server = process.env.TLS === '1'
    ? createHttpsServer({
        cert: readFileSync(new URL('test-server.crt', fixtures)),
        key: readFileSync(new URL('test-server.key', fixtures)),
    }, app)
    : createHttpServer(app);
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
configuredHost = `localhost:${server.address().port}`;
console.log(`INSTANCE ${process.env.TLS === '1' ? 'https' : 'http'}://${configuredHost}`);
process.on('SIGTERM', () => {
    server.close();
    process.exit(0);
});
