// A real OpenID Connect server for the sign-in tests, on 127.0.0.1 and a
// free port, printed as "ISSUER <url>" once it listens. Its password grant
// accepts the password "correct horse" for any user name, except that the
// accounts in the JSON object (user name to password) in the file named by
// ACCOUNTS_FILE need exactly their own password; the user names "bare-401"
// and "server-error" get a body-less 401 and a 503. Its userinfo endpoint
// refuses tokens listed in the file named by REVOKED_TOKENS_FILE.
//
// Beside it, printed as "REDIRECTOR <url>", an issuer that moves things
// elsewhere with a redirect. For the issuer <url>/KIND/STATUS/HOST:PORT:
//   KIND "discovery": its discovery document moves to
//     http://HOST:PORT/.well-known/openid-configuration;
//   KIND "endpoints": its discovery document names its own token and
//     userinfo endpoints, which move to http://HOST:PORT/token and /userinfo.
// STATUS is the redirect's HTTP status.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';

// The pinned package installed by scripts/setup under third_party/.
const { OAuth2Server } = await import(
    new URL('../../../third_party/node_modules/oauth2-mock-server/dist/index.mjs', import.meta.url));

// The parsed content of the file named by an environment variable, read at
// each request so that a test can change it while the server runs.
function parsedFileOf(variable, read) {
    try {
        return read(readFileSync(process.env[variable] ?? '', 'utf8'));
    } catch {
        return undefined; // no file
    }
}

const server = new OAuth2Server();
await server.issuer.keys.generate('RS256');

server.service.on('beforeResponse', (response, req) => {
    if (req.body.grant_type !== 'password')
        return;
    const accounts = parsedFileOf('ACCOUNTS_FILE', JSON.parse) ?? {};
    const expected = Object.hasOwn(accounts, req.body.username) ? accounts[req.body.username] : 'correct horse';
    if (req.body.username === 'bare-401') {
        response.statusCode = 401;
        response.body = '';
    } else if (req.body.username === 'server-error') {
        response.statusCode = 503;
        response.body = { error: 'temporarily_unavailable' };
    } else if (req.body.password !== expected) {
        response.statusCode = 400;
        response.body = { error: 'invalid_grant' };
    }
});

server.service.on('beforeUserinfo', (response, req) => {
    const token = (req.headers.authorization ?? '').replace(/^Bearer /, '');
    const revoked = parsedFileOf('REVOKED_TOKENS_FILE', text => text.split('\n')) ?? [];
    if (!token || revoked.includes(token)) {
        response.statusCode = 401;
        response.body = { error: 'invalid_token' };
    }
});

await server.start(0, '127.0.0.1');

const discoveryPath = '/.well-known/openid-configuration';
const redirector = createServer((req, res) => {
    const [, kind, status, authority, ...rest] = req.url.split('/');
    const path = '/' + rest.join('/');
    req.resume(); // the body, unread
    if (kind === 'endpoints' && path === discoveryPath) {
        const base = `http://${req.headers.host}/${kind}/${status}/${authority}`;
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({
            issuer: base,
            token_endpoint: `${base}/token`,
            userinfo_endpoint: `${base}/userinfo`,
        }));
    } else if (kind === 'discovery' || kind === 'endpoints') {
        res.writeHead(Number(status), { Location: `http://${authority}${path}` });
        res.end();
    } else {
        res.writeHead(404);
        res.end();
    }
});
await new Promise(resolve => redirector.listen(0, '127.0.0.1', resolve));

console.log(`ISSUER ${server.issuer.url}`);
console.log(`REDIRECTOR http://127.0.0.1:${redirector.address().port}`);
process.on('SIGTERM', async () => {
    redirector.close();
    await server.stop();
    process.exit(0);
});
