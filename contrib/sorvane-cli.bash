# bash completion for sorvane-cli (generated from its option table)
_sorvane_cli()
{
    local cur prev i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case " --find --replace " in
        *" $prev "*) return 0 ;;
    esac
    # Options come before the first file name.
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            --) break ;;
            --*) ;;
            *) case " --find --replace " in
                   *" ${COMP_WORDS[i-1]} "*) ;;
                   *) break ;;
               esac ;;
        esac
    done
    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--case-sensitive --whole-word --regex --backup --dynamic-variables --find --replace --dry-run --keep-line-endings --json --quiet --help --version " -- "$cur"))
        return 0
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _sorvane_cli sorvane-cli
