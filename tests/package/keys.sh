# Throwaway keys for the signing tests, made in the test's own folders and gone with them; never
# a key in the repository. Sourced.
#   openpgp_key HOME NAME [EXPIRY]   a secret OpenPGP key (ed25519, no passphrase) for the user id
#                                    "NAME <NAME@kestrum.invalid>" in the GnuPG home HOME; EXPIRY
#                                    as gpg takes it (1d unless given; seconds=1 for one that
#                                    expires at once)
#   code_signing_ca FOLDER           a certificate authority: FOLDER/ca.pem, FOLDER/ca.key
#   code_signing_pfx FOLDER PASSWORD DAYS
#                                    a code-signing certificate of that authority, valid DAYS days
#                                    (0: expired a second later), with its key and the authority's
#                                    certificate in FOLDER/signer-DAYS.pfx
openpgp_key() {  # openpgp_key HOME NAME [EXPIRY]
  mkdir -p -m 700 "$1"
  GNUPGHOME=$1 gpg --batch --quiet --passphrase '' \
    --quick-gen-key "$2 <$2@kestrum.invalid>" ed25519 sign "${3:-1d}" 2>/dev/null
}

code_signing_ca() {  # code_signing_ca FOLDER
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/ca.key" -out "$1/ca.pem" -days 2 \
    -subj "/CN=Kestrum test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

code_signing_pfx() {  # code_signing_pfx FOLDER PASSWORD DAYS
  local name=$1/signer-$3
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" \
    -subj "/CN=Kestrum test signer" 2>/dev/null
  printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\nbasicConstraints=CA:FALSE\n' \
    >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$1/ca.pem" -CAkey "$1/ca.key" -CAcreateserial \
    -out "$name.pem" -days "$3" -extfile "$name.ext" 2>/dev/null
  openssl pkcs12 -export -inkey "$name.key" -in "$name.pem" -certfile "$1/ca.pem" \
    -out "$name.pfx" -passout "pass:$2"
}
