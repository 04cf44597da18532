#!/usr/bin/env node
// Signs a release archive and prints the update feed (latest.json) announcing it.
//
//   sign-update.mjs <secret key file> <archive> <download url>
//
// The key file holds the Base64 of a libsodium Ed25519 secret key (32-byte seed, then the 32-byte
// public key); the matching public key is the program's update key setting.
import { createPrivateKey, sign } from "node:crypto";
import { readFileSync } from "node:fs";
import { basename } from "node:path";

const [keyFile, archive, url] = process.argv.slice(2);
if (!url) {
  console.error("usage: sign-update.mjs <secret key file> <archive> <download url>");
  process.exit(2);
}
const secret = Buffer.from(readFileSync(keyFile, "utf8").trim(), "base64");
if (secret.length !== 64) throw new Error("the key file does not hold a 64-byte Ed25519 secret key");
const key = createPrivateKey({
  key: { kty: "OKP", crv: "Ed25519", d: secret.subarray(0, 32).toString("base64url"), x: secret.subarray(32).toString("base64url") },
  format: "jwk",
});
const version = /^velmar-(\d+(?:\.\d+)*)-/.exec(basename(archive))?.[1];
if (!version) throw new Error("the archive's name does not carry its version (velmar-<version>-...)");
const signature = sign(null, readFileSync(archive), key).toString("base64");
console.log(JSON.stringify({ version, url, signature }, null, 2));
