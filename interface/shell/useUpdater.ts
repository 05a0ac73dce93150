// The settings screen's update state: check the endpoint, download and install a newer version
// with progress, then relaunch. The shell's updater does the work; this is the state machine.
import type { TFunction } from 'i18next';
import { useCallback, useState } from 'react';

import { shell, type UpdateEvent } from '../data-access/bridge';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'downloading' | 'ready' | 'error';

export interface UpdaterState {
  status: UpdateStatus;
  newVersion: string | null;
  // The failure's message when it was an error object, else null.
  error: string | null;
  // The translation key shown when the failure was not an error object (a plain text, as
  // the shell reports its failures).
  errorKey:
    | 'settings.errors.updateCheckFailed'
    | 'settings.errors.updateInstallFailed'
    | 'settings.errors.updateByPackageManager'
    | null;
  progress: number;
}

const RELAUNCH_DELAY_MS = 1000;

const messageOf = (failure: unknown): string | null => (failure instanceof Error ? failure.message : null);

// The status line's text for the error state.
export function updateErrorText(state: UpdaterState, t: TFunction): string {
  if (state.error) return state.error;
  return t(state.error === null && state.errorKey ? state.errorKey : 'settings.errors.updateCheckFailed', {
    version: state.newVersion ?? '',
  });
}

export function useUpdater() {
  const [state, setState] = useState<UpdaterState>({
    status: 'idle',
    newVersion: null,
    error: null,
    errorKey: null,
    progress: 0,
  });

  const check = useCallback(async () => {
    setState((s) => ({ ...s, status: 'checking', error: null, progress: 0 }));
    try {
      const update = await shell.checkForUpdate();
      setState((s) =>
        update ? { ...s, status: 'available', newVersion: update.version } : { ...s, status: 'idle', newVersion: null },
      );
    } catch (failure) {
      console.error('Update check failed:', failure);
      setState((s) => ({
        ...s,
        status: 'error',
        error: messageOf(failure),
        errorKey: 'settings.errors.updateCheckFailed',
      }));
    }
  }, []);

  const install = useCallback(async () => {
    setState((s) => ({ ...s, status: 'downloading', progress: 0 }));
    try {
      const update = await shell.checkForUpdate();
      if (!update) {
        setState((s) => ({ ...s, status: 'idle', newVersion: null }));
        return;
      }
      // The system's package manager installs this copy's updates; the shell would refuse.
      if (update.installedBy === 'package-manager') {
        setState((s) => ({
          ...s,
          status: 'error',
          newVersion: update.version,
          error: null,
          errorKey: 'settings.errors.updateByPackageManager',
        }));
        return;
      }
      let total: number | null = null;
      let received = 0;
      await shell.downloadAndInstall(update, (event: UpdateEvent) => {
        if (event.event === 'Started') {
          total = event.data?.contentLength ?? null;
          received = 0;
        } else if (event.event === 'Progress') {
          received += event.data.chunkLength;
          if (total) {
            const progress = Math.min((received / total) * 100, 100);
            setState((s) => ({ ...s, progress }));
          }
        } else if (event.event === 'Finished') {
          setState((s) => ({ ...s, progress: 100 }));
        }
      });
      setState((s) => ({ ...s, status: 'ready' }));
      // Not tied to the screen: leaving it does not stop the relaunch.
      window.setTimeout(() => {
        shell.relaunch().catch((failure: unknown) => console.error('Relaunch failed:', failure));
      }, RELAUNCH_DELAY_MS);
    } catch (failure) {
      console.error('Update install failed:', failure);
      setState((s) => ({
        ...s,
        status: 'error',
        error: messageOf(failure),
        errorKey: 'settings.errors.updateInstallFailed',
      }));
    }
  }, []);

  return { ...state, check, install };
}
