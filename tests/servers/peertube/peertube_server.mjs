// A PeerTube-compatible instance for the sign-in and catalog tests: the
// routes the app uses, with tokens issued by @node-oauth/oauth2-server and
// resumable uploads taken by @uploadx/core (the libraries the real server
// uses) behind express. It listens on 127.0.0.1 and a free port and prints
// "INSTANCE <url>", where the url names the host as "localhost": like a real
// instance it gives its client credentials only to requests whose Host is
// that configured name (INSTANCE_HOST sets another, for a relay in front of
// it; a line "LISTENING <port>" then comes first). With TLS=1 it speaks
// HTTPS with the certificate in tests/fixtures/tls.
//
// Every account's password is "correct horse", or $PASSWORD when set. Accounts: "admin" (role 0,
// channels "admin_channel" and "news"), "moderator" (1), "user" (2),
// "twofactor" (an administrator with the two-factor code "123456"). The
// user names "server-error", "not-json" and "throttled" get a 503 problem,
// a 502 HTML page and a 429 with Retry-After.
//
// For the tests beside the API: POST /test/expire-access-tokens makes every
// access token issued so far expire (their refresh tokens stay valid);
// GET /test/state tells how often the client credentials and thumbnails were fetched,
// which tokens were issued and revoked, the upload requests seen, the playlists and
// videos held, the connections accepted, the removals under way at once (the
// most of them), how often GET /users/me was asked (accountAsks) and the proxy's port and tunnels. POST /test/seed adds playlists ({playlists: [{owner,
// displayName, updatedAt, type, thumbnail, elements: [{type, name, duration}]}]});
// POST /test/faults sets what the next requests meet ({put: [...], post:
// [...]}, each entry "ok", "drop" (stored, then the connection is cut before
// the answer), "trickle" (stored, then the answer comes a byte a second and
// never ends), "expire" (every access token expires; a 401), "503", "423"
// (the upload is locked, as while the real server holds an earlier request
// open) or "429" (Retry-After 1; "429:N" asks for N seconds) for one upload
// request with a body; ask: [...] the same for the questions (a PUT without
// a body); add: [...] for adding a video to a playlist; update: [...] for
// updating a playlist (PUT /api/v1/video-playlists/:id); remove: [...] for
// removing a playlist or one of its elements (DELETE), each held
// removeDelayMs first, if set, so that removals overlap; token: ["503", ...]
// for refreshing tokens; putFor: {NAME: [...]} the same as put, for the
// upload requests of the video named NAME alone, so that a test can single
// out one of several uploads under way; bodyLimit: N answers every upload
// PUT whose body is over N bytes with a 413 and closes its connection,
// unread, as a reverse proxy in front of an instance does above its own
// limit; and {quota, maxChunkSize}); POST /test/reset forgets all of it. Each upload request in the state names its video
// (name, once its session is open), the body bytes
// that reached the server (received), when it came (at, ms), and the
// answer's status, Range, Retry-After and time (answeredAt), once answered.
// A PUT whose Content-Range does not match its body is refused with a 400,
// as the real server does.
import { createHash, randomUUID } from 'node:crypto';
import { createReadStream, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer as createHttpServer } from 'node:http';
import { connect } from 'node:net';
import { createServer as createHttpsServer } from 'node:https';
import { createRequire } from 'node:module';

// The pinned packages installed by scripts/setup under third_party/.
const require = createRequire(new URL('../../../third_party/package.json', import.meta.url));
const express = require('express');
const OAuth2Server = require('@node-oauth/oauth2-server');
const { uploadx } = require('@uploadx/core');
const multiparty = require('multiparty');
const { OAuthError, Request, Response } = OAuth2Server;

const password = process.env.PASSWORD ?? 'correct horse';
const accounts = {
    admin: { id: 1, role: 0, extraChannels: [{ id: 11, name: 'news' }] },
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
const issued = []; // every token pair handed out, for tests that look for leaks
let clientFetches = 0;
let thumbnailFetches = 0;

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
            issued.push({ accessToken: token.accessToken, refreshToken: token.refreshToken });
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

// Answers a byte a second, a field that never ends, until the client gives up.
function trickle(res) {
    const socket = res.socket;
    if (socket && !socket.trickling) {
        socket.trickling = true;
        socket.write('HTTP/1.1 308 Resume Incomplete\r\nX-Trickle: ');
        const timer = setInterval(() => socket.write('.'), 1000);
        socket.on('close', () => clearInterval(timer));
    }
    return res;
}

// Answers a request with a passing fault ("503", "423", "429" or "429:N")
// or a refusal ("403"); false for anything else.
function answerFault(res, fault) {
    if (fault === '403') {
        fail(res, 403, undefined, 'Cannot manage this playlist');
        return true;
    }
    if (fault === '503') {
        fail(res, 503, undefined, 'Service unavailable');
        return true;
    }
    if (fault === '423') {
        // As the upload library answers while it holds the file for an earlier request.
        res.status(423).json({ error: { code: 'FileLocked', message: 'File locked' } });
        return true;
    }
    const throttled = /^429(?::(\d+))?$/.exec(fault ?? '');
    if (throttled) {
        res.status(429).set('Retry-After', throttled[1] ?? '1').type('text/plain')
            .send('Too many requests, please try again later.');
        return true;
    }
    return false;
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
    if (req.body.grant_type === 'refresh_token' && answerFault(res, faults.token?.shift()))
        return;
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
    ++accountAsks;
    const token = await authenticated(req, res);
    if (!token)
        return;
    const { user } = token;
    res.json({
        id: user.id,
        username: user.username,
        role: { id: user.role, label: roleLabels[user.role] },
        account: { name: user.username, displayName: user.username },
        videoChannels: channelsOf(user.username),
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

function channelsOf(username) {
    const account = accounts[username];
    return [{ id: account.id, name: `${username}_channel` }, ...(account.extraChannels ?? [])]
        .map(channel => ({ ...channel, displayName: channel.name }));
}

// The catalog: playlists (each with its elements) and videos, in memory.
let playlists = new Map();
let videos = new Map();
let nextId = 100;
let faults = { put: [], post: [] };
let uploadLog = []; // {method, range, uploadId, received, status, answerRange} of every upload request
let accountAsks = 0; // GET /users/me requests
const uploadDir = mkdtempSync(join(tmpdir(), 'peertube-uploads-'));

function shortIds() {
    const uuid = randomUUID();
    return { id: nextId++, uuid, shortUUID: uuid.slice(0, 8) };
}

function thumbnailsOf(item) {
    return item.thumbnail ? { thumbnailPath: `/lazy-static/thumbnails/${item.uuid}.jpg` } : { thumbnailPath: null };
}

function videoJson(video) {
    return {
        id: video.id, uuid: video.uuid, shortUUID: video.shortUUID, name: video.name, duration: video.duration,
        isLive: video.isLive ?? false, state: { id: video.state ?? 1 }, createdAt: video.createdAt, thumbnailPath: `/lazy-static/thumbnails/${video.uuid}.jpg`,
        thumbnails: [{ fileUrl: `https://files.example/${video.uuid}.jpg`, width: 280, height: 157 }],
    };
}

function playlistJson(playlist) {
    return {
        id: playlist.id, uuid: playlist.uuid, shortUUID: playlist.shortUUID, displayName: playlist.displayName,
        privacy: { id: playlist.privacy }, type: { id: playlist.type },
        createdAt: playlist.createdAt, updatedAt: playlist.updatedAt,
        videoChannel: playlist.videoChannelId ? { id: playlist.videoChannelId } : null,
        videosLength: playlist.elements.length, ...thumbnailsOf(playlist),
    };
}

function page(req, res, items) {
    const start = Number(req.query.start ?? 0);
    const count = Number(req.query.count ?? 15);
    if (!(count >= 0 && count <= 100))
        return fail(res, 400, undefined, 'Incorrect request parameters: count');
    res.json({ total: items.length, data: items.slice(start, start + count) });
}

function ownPlaylist(req, res, user) {
    const playlist = [...playlists.values()].find(p => String(p.id) === req.params.id || p.uuid === req.params.id);
    if (!playlist) {
        fail(res, 404, undefined, 'Video playlist not found');
        return null;
    }
    if (playlist.owner !== user.username) {
        fail(res, 403, undefined, 'Cannot manage video playlist of another user');
        return null;
    }
    return playlist;
}

function folded(text) {
    return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

// The multipart form of a playlist's create or update, with its thumbnail
// file read and removed; null when it could not be read (answered then).
async function playlistForm(req, res) {
    const form = new multiparty.Form({ maxFilesSize: 8 * 1024 * 1024 });
    let fields, files;
    try {
        [fields, files] = await new Promise((resolve, reject) =>
            form.parse(req, (err, f, p) => err ? reject(err) : resolve([f, p])));
    } catch (err) {
        fail(res, 400, undefined, `Incorrect request parameters: ${err.message}`);
        return null;
    }
    const file = files.thumbnailfile?.[0];
    const thumbnail = file ? readFileSync(file.path) : null;
    if (file)
        rmSync(file.path);
    if (thumbnail && thumbnail.length > 4 * 1024 * 1024) {
        res.status(413).type('text/html').send('<html><body>413 Request Entity Too Large</body></html>');
        return null;
    }
    return { fields, thumbnail, thumbnailType: file?.headers['content-type'] ?? null };
}

function touch(playlist) {
    playlist.updatedAt = new Date(Math.max(Date.now(), Date.parse(playlist.updatedAt) + 1)).toISOString();
}

app.get('/api/v1/config', (req, res) => {
    res.json({ client: { videos: { resumableUpload: { maxChunkSize: faults.maxChunkSize ?? null } } } });
});

app.get('/api/v1/accounts/:name/video-playlists', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    const own = token.user.username === req.params.name;
    const type = req.query.playlistType ? Number(req.query.playlistType) : null;
    // As PeerTube 6.3 matches: lower(unaccent(name)) LIKE %lower(unaccent(search))%
    // (its trigram similarity, which also lets near misses through, is left out).
    const search = req.query.search ? folded(String(req.query.search)) : null;
    const items = [...playlists.values()]
        .filter(p => p.owner === req.params.name && (own || p.privacy === 1) && (type === null || p.type === type))
        .filter(p => search === null || folded(p.displayName).includes(search));
    if (req.query.sort === '-updatedAt')
        items.sort((a, b) => Date.parse(b.updatedAt) - Date.parse(a.updatedAt));
    page(req, res, items.map(playlistJson));
});

app.get('/api/v1/video-playlists/:id', async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (playlist)
        res.json(playlistJson(playlist));
});

app.get('/api/v1/video-playlists/:id/videos', async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist)
        return;
    page(req, res, playlist.elements.map((element, index) => ({
        id: element.id, position: index + 1, startTimestamp: null, stopTimestamp: null, type: element.type,
        video: element.type === 0 ? videoJson(videos.get(element.videoId)) : null,
    })));
});

app.get('/api/v1/users/me/videos', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    let items = [...videos.values()].filter(v => v.owner === token.user.username);
    if (req.query.isLive !== undefined)
        items = items.filter(v => (v.isLive ?? false) === (req.query.isLive === 'true'));
    if (req.query.sort === '-createdAt')
        items.sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
    page(req, res, items.map(videoJson));
});

app.post('/api/v1/video-playlists', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    const form = await playlistForm(req, res);
    if (!form)
        return;
    const { fields, thumbnail, thumbnailType } = form;
    const displayName = fields.displayName?.[0] ?? '';
    const privacy = Number(fields.privacy?.[0] ?? 3);
    const videoChannelId = fields.videoChannelId ? Number(fields.videoChannelId[0]) : null;
    if (displayName.length < 1 || displayName.length > 120)
        return fail(res, 400, undefined, 'Incorrect request parameters: displayName');
    if (privacy !== 3 && !videoChannelId)
        return fail(res, 400, undefined, 'Cannot set "public" or "unlisted" a playlist that is not assigned to a channel.');
    if (videoChannelId && !channelsOf(token.user.username).some(c => c.id === videoChannelId))
        return fail(res, 403, undefined, 'Cannot manage video channel of another user');
    const now = new Date().toISOString();
    const playlist = {
        ...shortIds(), owner: token.user.username, displayName, privacy, type: 1, videoChannelId,
        createdAt: now, updatedAt: now, elements: [], thumbnail, thumbnailType,
    };
    playlists.set(playlist.id, playlist);
    res.json({ videoPlaylist: { id: playlist.id, uuid: playlist.uuid, shortUUID: playlist.shortUUID } });
});

// An update takes any of the create's fields; what it leaves out stays.
// faults.update: ["403", "503", ...] answers the next updates so instead.
app.put('/api/v1/video-playlists/:id', async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist || answerFault(res, faults.update?.shift()))
        return;
    const form = await playlistForm(req, res);
    if (!form)
        return;
    const displayName = form.fields.displayName?.[0];
    if (displayName !== undefined && (displayName.length < 1 || displayName.length > 120))
        return fail(res, 400, undefined, 'Incorrect request parameters: displayName');
    if (playlist.type === 2)
        return fail(res, 400, undefined, 'Cannot update a watch later playlist.');
    if (displayName !== undefined)
        playlist.displayName = displayName;
    if (form.thumbnail) {
        playlist.thumbnail = form.thumbnail;
        playlist.thumbnailType = form.thumbnailType;
    }
    touch(playlist);
    res.type('json').status(204).end();
});

// Removals (DELETE of a playlist or an element) under way, and the most
// there were at once since the last reset.
let removals = { open: 0, most: 0 };

// Holds a removal removeDelayMs, gives it the next remove fault, then runs it.
function removal(handler) {
    return async (req, res) => {
        removals.most = Math.max(removals.most, ++removals.open);
        try {
            if (faults.removeDelayMs)
                await new Promise(resolve => setTimeout(resolve, faults.removeDelayMs));
            if (!answerFault(res, faults.remove?.shift()))
                await handler(req, res);
        } finally {
            --removals.open;
        }
    };
}

app.delete('/api/v1/video-playlists/:id', removal(async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist)
        return;
    if (playlist.type === 2)
        return fail(res, 400, undefined, 'Cannot delete a watch later playlist.');
    playlists.delete(playlist.id);
    res.status(204).end();
}));

app.post('/api/v1/video-playlists/:id/videos', express.json(), async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist || answerFault(res, faults.add?.shift()))
        return;
    const video = videos.get(Number(req.body?.videoId));
    if (!video)
        return fail(res, 400, undefined, 'Incorrect request parameters: videoId');
    const element = { id: nextId++, type: 0, videoId: video.id };
    playlist.elements.push(element);
    touch(playlist);
    res.json({ videoPlaylistElement: { id: element.id } });
});

app.delete('/api/v1/video-playlists/:id/videos/:elementId', removal(async (req, res) => {
    const token = await authenticated(req, res);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist)
        return;
    const index = playlist.elements.findIndex(e => String(e.id) === req.params.elementId);
    if (index < 0)
        return fail(res, 404, undefined, 'Video playlist element not found');
    playlist.elements.splice(index, 1);
    touch(playlist);
    res.status(204).end();
}));

// As PeerTube 6.3 checks and moves: positions from 1; the reorderLength
// elements from startPosition go right after insertAfterPosition (0 = to
// the front) as the positions stand before the move.
app.post('/api/v1/video-playlists/:id/videos/reorder', express.json(), async (req, res) => {
    const token = await authenticated(req, res);
    const invalid = ['startPosition', 'insertAfterPosition', 'reorderLength'].filter(name => {
        const value = req.body?.[name];
        if (name === 'reorderLength' && value === undefined)
            return false;
        return !Number.isInteger(value) || value < (name === 'insertAfterPosition' ? 0 : 1);
    });
    if (token && invalid.length > 0)
        return fail(res, 400, undefined, `Incorrect request parameters: ${invalid.join(', ')}`);
    const playlist = token && ownPlaylist(req, res, token.user);
    if (!playlist)
        return;
    const refusal = faults.reorder?.shift();
    if (refusal)
        return fail(res, refusal.status, undefined, refusal.detail);
    const { startPosition: start, insertAfterPosition: insertAfter } = req.body;
    const length = req.body.reorderLength ?? 1;
    const nextPosition = playlist.elements.length + 1;
    if (start >= nextPosition || insertAfter >= nextPosition)
        return fail(res, 400, undefined,
            `Start position or insert after position exceed the playlist limits (max: ${nextPosition - 1})`);
    if (req.body.reorderLength && length + start > nextPosition)
        return fail(res, 400, undefined,
            `Reorder length with this start position exceeds the playlist limits (max: ${nextPosition - start})`);
    if (start === insertAfter)
        return res.status(204).end();
    const moved = playlist.elements.slice(start - 1, start - 1 + length);
    // Where they go, counted among the elements left once they are taken out.
    const before = insertAfter >= start ? insertAfter - Math.min(length, insertAfter - start + 1) : insertAfter;
    const rest = playlist.elements.filter((e, i) => i < start - 1 || i >= start - 1 + length);
    playlist.elements = [...rest.slice(0, before), ...moved, ...rest.slice(before)];
    touch(playlist);
    res.status(204).end();
});

app.get('/lazy-static/thumbnails/:file', (req, res) => {
    const uuid = req.params.file.replace(/\.jpg$/, '');
    const playlist = [...playlists.values()].find(p => p.uuid === uuid);
    if (!playlist?.thumbnail)
        return res.status(404).end();
    thumbnailFetches++;
    // PeerTube serves its lazy static files with a two-hour lifetime.
    res.set('Cache-Control', 'public, max-age=7200');
    res.type(playlist.thumbnailType ?? 'application/octet-stream').send(playlist.thumbnail);
});

// Resumable uploads. In front of the library: the checks the real server
// makes before a session starts, and the faults a test asked for.
const uploads = uploadx.upload({
    directory: uploadDir,
    maxFileSize: '1GB',
    userIdentifier: req => String(req.user.id),
});
const completed = new Map(); // upload id -> video
let nameOfUpload = new Map(); // upload id -> the video's name, as its session was opened

// Counts the body bytes of an upload request as the HTTP parser hands them
// over, before anything reads them (a 'data' listener would start the flow
// early and lose what arrives before the library pipes the body).
function countBody(req, res, next) {
    req.logEntry = {
        method: req.method, range: req.headers['content-range'] ?? null, uploadId: null, received: 0, at: Date.now(),
    };
    const push = req.push;
    req.push = function (chunk, ...rest) {
        if (chunk)
            req.logEntry.received += chunk.length;
        return push.call(this, chunk, ...rest);
    };
    res.on('finish', () => {
        req.logEntry.status = res.statusCode;
        req.logEntry.answerRange = res.getHeader('range') ?? null;
        req.logEntry.retryAfter = res.getHeader('retry-after') ?? null;
        req.logEntry.answeredAt = Date.now();
    });
    next();
}

async function uploadRoute(req, res, next) {
    const token = await authenticated(req, res);
    if (!token)
        return;
    req.user = token.user;
    const uploadId = new URL(req.url, 'http://localhost').searchParams.get('upload_id');
    req.logEntry.uploadId = uploadId;
    req.logEntry.name = req.method === 'POST' ? req.body?.name ?? null : nameOfUpload.get(uploadId) ?? null;
    uploadLog.push(req.logEntry);
    if (req.method === 'POST') {
        res.on('finish', () => {
            const location = res.getHeader('location');
            const opened = location && new URL(location, 'http://localhost').searchParams.get('upload_id');
            if (opened)
                nameOfUpload.set(opened, req.logEntry.name);
        });
    }
    const length = Number(req.headers['content-length'] ?? 0);
    if (req.method === 'PUT' && faults.bodyLimit !== undefined && length > faults.bodyLimit) {
        res.status(413).set('Connection', 'close').type('text/html')
            .send('<html><head><title>413 Request Entity Too Large</title></head></html>');
        return;
    }
    if (req.method === 'PUT' && !rangeFits(req.headers['content-range'], length))
        return fail(res, 400, undefined, 'Incorrect request parameters: Content-Range');
    const hasBody = length > 0;
    const own = faults.putFor?.[req.logEntry.name];
    const fault = req.method === 'PUT' ? (hasBody ? (own?.length ? own : faults.put) : faults.ask ?? []).shift()
        : req.method === 'POST' ? faults.post.shift() : undefined;
    if (answerFault(res, fault))
        return;
    if (fault === 'expire') {
        expireAccessTokens();
        return fail(res, 401, 'invalid_token', 'Token is invalid');
    }
    if (fault === 'trickle') {
        // Stored by the library; its answer then trickles in.
        const answer = () => trickle(res);
        res.writeHead = answer;
        res.end = answer;
    }
    if (fault === 'drop') {
        // Stored by the library; the connection breaks before the answer.
        const cut = () => {
            res.socket?.destroy();
            return res;
        };
        res.writeHead = cut;
        res.end = cut;
    }
    if (req.method === 'POST') {
        const size = Number(req.headers['x-upload-content-length']);
        if (faults.quota !== undefined && size > faults.quota)
            return fail(res, 413, 'quota_reached', 'The user video quota is exceeded with this video.');
        if (!String(req.headers['x-upload-content-type'] ?? '').startsWith('video/'))
            return fail(res, 415, undefined, 'This file is not supported. Please, make sure it is of the following type: .mp4, .webm, .ogv');
        if (!req.body?.name || req.body.name.length < 3 || req.body.name.length > 120)
            return fail(res, 400, undefined, 'Incorrect request parameters: name');
    }
    if (uploadId && completed.has(uploadId))
        return res.json({ video: completed.get(uploadId) });
    return uploads(req, res, next);
}

// Whether a PUT's Content-Range names as many bytes as its body holds:
// "bytes S-E/TOTAL" with a body of E-S+1 bytes, or "bytes */TOTAL" without one.
function rangeFits(range, length) {
    const chunk = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(range ?? '');
    if (chunk) {
        const [start, end, total] = chunk.slice(1).map(Number);
        return start <= end && end < total && end - start + 1 === length;
    }
    return /^bytes \*\/\d+$/.test(range ?? '') && length === 0;
}

// The hash of a stored file, read as a stream: uploads may be gigabytes.
async function sha256Of(path) {
    const hash = createHash('sha256');
    for await (const block of createReadStream(path, { highWaterMark: 1 << 20 }))
        hash.update(block);
    return hash.digest('hex');
}

app.all('/api/v1/videos/upload-resumable', countBody, express.json(), uploadRoute, async (req, res) => {
    const file = req.body;
    const video = {
        ...shortIds(), owner: req.user.username, name: file.metadata.name, duration: 2,
        privacy: file.metadata.privacy, channelId: file.metadata.channelId,
        createdAt: new Date().toISOString(),
        sha256: await sha256Of(join(uploadDir, file.name)),
    };
    videos.set(video.id, video);
    completed.set(file.id, { id: video.id, uuid: video.uuid, shortUUID: video.shortUUID });
    res.json({ video: completed.get(file.id) });
});

// After the resumable upload's own route, which takes DELETE too.
app.delete('/api/v1/videos/:id', async (req, res) => {
    const token = await authenticated(req, res);
    if (!token)
        return;
    const video = videos.get(Number(req.params.id));
    if (!video)
        return fail(res, 404, undefined, 'Video not found');
    if (video.owner !== token.user.username)
        return fail(res, 403, undefined, 'Cannot remove video of another user');
    videos.delete(video.id);
    for (const playlist of playlists.values())
        playlist.elements = playlist.elements.filter(e => e.videoId !== video.id);
    res.status(204).end();
});

app.post('/test/seed', express.json(), (req, res) => {
    const ids = [];
    for (const seed of req.body.playlists) {
        const playlist = {
            ...shortIds(), owner: seed.owner ?? 'admin', displayName: seed.displayName, privacy: seed.privacy ?? 3,
            type: seed.type ?? 1, videoChannelId: null, createdAt: seed.updatedAt, updatedAt: seed.updatedAt,
            thumbnail: seed.thumbnail ? Buffer.from('thumbnail') : null, thumbnailType: 'image/jpeg', elements: [],
        };
        for (const element of seed.elements ?? []) {
            const entry = { id: nextId++, type: element.type ?? 0 };
            if (entry.type === 0) {
                const video = {
                    ...shortIds(), owner: playlist.owner, name: element.name, duration: element.duration ?? 1,
                    createdAt: element.createdAt ?? seed.updatedAt, isLive: element.isLive ?? false,
                    state: element.state ?? 1,
                };
                videos.set(video.id, video);
                entry.videoId = video.id;
            }
            playlist.elements.push(entry);
        }
        playlists.set(playlist.id, playlist);
        ids.push(playlist.id);
    }
    res.json({ ids });
});

app.post('/test/faults', express.json(), (req, res) => {
    faults = { ...faults, ...req.body };
    res.json({});
});

app.post('/test/reset', (req, res) => {
    playlists = new Map();
    videos = new Map();
    faults = { put: [], post: [] };
    removals = { open: removals.open, most: removals.open };
    uploadLog = [];
    accountAsks = 0;
    nameOfUpload = new Map();
    // Files of finished uploads go too: a benchmark sends gigabytes.
    for (const name of readdirSync(uploadDir))
        rmSync(join(uploadDir, name), { recursive: true, force: true });
    res.json({});
});

// Takes any PUT body and says what came: its length, its SHA-256 and the
// fields it came with. With ?chunked=1 the answer is sent in pieces of
// the chunked transfer coding, as a proxy in front of an instance may;
// ?answer=never takes the body and falls silent, answer=trickle answers a
// byte a second, answer=large with 9 MiB, answer=redirect with a 307 to
// another sink. GET tells how many came, how many of them the client cut
// off before their body ended, and the connections accepted.
let sinkRequests = 0;
let sinkCut = 0;
app.put('/test/sink', (req, res) => {
    sinkRequests += 1;
    req.on('close', () => { if (!req.complete) ++sinkCut; });
    const hash = createHash('sha256');
    let bytes = 0;
    req.on('data', piece => { bytes += piece.length; hash.update(piece); });
    req.on('end', () => {
        if (req.query.answer === 'never')
            return;
        if (req.query.answer === 'trickle')
            return trickle(res);
        if (req.query.answer === 'large')
            return res.status(200).type('application/json').send(Buffer.alloc(9 << 20, 0x20));
        if (req.query.answer === 'redirect')
            return res.status(307).set('Location', '/test/sink?moved=1').set('Range', 'bytes=0-9').end();
        const answer = JSON.stringify({ bytes, sha256: hash.digest('hex'), headers: req.headers });
        res.status(200).type('application/json');
        if (req.query.chunked === '1') {
            const half = Math.floor(answer.length / 2);
            res.write(answer.slice(0, half));
            setTimeout(() => res.end(answer.slice(half)), 20);
        } else {
            res.send(answer);
        }
    });
});

app.get('/test/sink', (req, res) => res.json({ requests: sinkRequests, cut: sinkCut, connections }));

function expireAccessTokens() {
    for (const saved of tokens.values())
        saved.accessTokenExpiresAt = new Date(Date.now() - 1000);
}

app.post('/test/expire-access-tokens', (req, res) => {
    expireAccessTokens();
    res.json({});
});

app.get('/test/state', (req, res) => res.json({
    clientFetches, thumbnailFetches, revoked, issued, uploads: uploadLog, connections, removals, accountAsks,
    proxy: { port: proxy.address().port, tunnels, refused: refusedTunnels },
    playlists: [...playlists.values()].map(p => ({
        ...playlistJson(p), owner: p.owner, elements: p.elements,
        thumbnailType: p.thumbnail ? p.thumbnailType : null, thumbnailSize: p.thumbnail?.length ?? 0,
    })),
    videos: [...videos.values()],
}));

const fixtures = new URL('../../fixtures/tls/', import.meta.url);
const server = process.env.TLS === '1'
    ? createHttpsServer({
        cert: readFileSync(new URL('test-server.crt', fixtures)),
        key: readFileSync(new URL('test-server.key', fixtures)),
    }, app)
    : createHttpServer(app);
// Connections accepted, TLS or not: a client that keeps its connection
// makes one for many requests.
let connections = 0;
server.on('connection', () => { ++connections; });
await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
// Reached through a relay, it is named by the relay's address: INSTANCE_HOST
// (host:port) gives it, and the server's own port is printed first.
configuredHost = process.env.INSTANCE_HOST || `localhost:${server.address().port}`;

// An HTTP proxy in front of this server, built on Node's own CONNECT
// handling: it asks for the credentials user "uploader", password "proxy
// secret" (a 407 otherwise), and tunnels to this server whatever host name
// the client gives, so a test can reach it by a name that is not loopback.
// It tunnels nowhere else.
let tunnels = 0;
let refusedTunnels = 0;
const proxyCredentials = `Basic ${Buffer.from('uploader:proxy secret').toString('base64')}`;
const proxy = createHttpServer((req, res) => res.writeHead(501).end());
proxy.on('connect', (req, client, head) => {
    const port = Number(req.url.split(':').pop());
    if (req.headers['proxy-authorization'] !== proxyCredentials) {
        ++refusedTunnels;
        client.end('HTTP/1.1 407 Proxy Authentication Required\r\n'
            + 'Proxy-Authenticate: Basic realm="test proxy"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
        return;
    }
    if (port !== server.address().port) {
        client.end('HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n');
        return;
    }
    ++tunnels;
    const upstream = connect(port, '127.0.0.1', () => {
        client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
        upstream.write(head);
        upstream.pipe(client);
        client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
});
await new Promise(resolve => proxy.listen(0, '127.0.0.1', resolve));
if (process.env.INSTANCE_HOST)
    console.log(`LISTENING ${server.address().port}`);
console.log(`INSTANCE ${process.env.TLS === '1' ? 'https' : 'http'}://${configuredHost}`);
process.on('SIGTERM', () => {
    server.close();
    proxy.close();
    rmSync(uploadDir, { recursive: true, force: true });
    process.exit(0);
});
